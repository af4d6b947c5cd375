// SPDX-License-Identifier: MIT
// Saves and deletes words in a loop until it is killed, telling its parent on stdout about
// every write that has returned:  "S <n>" word n saved, "D <n>" word n deleted; and before
// a delete, "X <n>": word n is about to go.
#include "CrashWords.h"
#include "Dictionary.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long first = std::atol(argv[2]);
    tivor::store::DbError e;
    auto dict = tivor::store::Dictionary::OpenDictionary(path, &e);
    if (!dict) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<std::pair<long, qint64>> saved;  // word number, Id
    for (long n = first;; ++n) {
        qint64 id = 0;
        if ((e = dict->Insert(tivor::test::CrashWord(n), tivor::test::CrashMeaning(n), &id))) {
            std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
            return 1;
        }
        std::printf("S %ld\n", n);
        std::fflush(stdout);
        saved.emplace_back(n, id);
        if (n % 3 == 0 && saved.size() > 1) {
            const auto [victim, victimId] = saved[saved.size() / 2];
            saved.erase(saved.begin() + static_cast<long>(saved.size() / 2));
            std::printf("X %ld\n", victim);
            std::fflush(stdout);
            if ((e = dict->Delete(tivor::store::StoredEntry(victimId,
                                                            tivor::test::CrashWord(victim),
                                                            tivor::test::CrashMeaning(victim))))) {
                std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
                return 1;
            }
            std::printf("D %ld\n", victim);
            std::fflush(stdout);
        }
    }
}
