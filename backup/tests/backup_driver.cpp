// SPDX-License-Identifier: MIT
// Makes backups or restores them in a loop until it is killed, telling its parent on stdout
// what has ended:
//   backup <dictionary> <folder>        "B <path>" each backup made, whole
//   restore <dictionary> <one> <other>  "R <n>" the nth restore in place, from one and other
//                                       in turn (one first)
#include "BackupCopy.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace tivor;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    const QDateTime run = QDateTime::currentDateTime();
    for (long n = 0;; ++n) {
        if (args[1] == "backup") {
            backup::Made made;
            const backup::Done d = backup::MakeBackup(args[2], args[3], run.addSecs(n), run, &made);
            if (!d.Ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(d.error));
                return 1;
            }
            std::printf("B %s\n", qPrintable(made.path));
        } else {
            backup::Done d = backup::CopyForRestore(args[3 + n % 2], args[2]);
            if (d.Ok()) d = backup::PutRestoreInPlace(args[2]);
            if (!d.Ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(d.error));
                return 1;
            }
            std::printf("R %ld\n", n);
        }
        std::fflush(stdout);
    }
}
