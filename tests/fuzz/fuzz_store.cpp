// SPDX-License-Identifier: MIT
// Fuzzes the store: random words go in through Insert, a random term comes back through
// Search, and the rows must be exactly those of a plain search over what was stored,
// folded with Qt's own string functions.
#include "Dictionary.h"
#include "Fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tivor;

namespace {

struct Row {
    qint64 id;
    QString word;
};

std::unique_ptr<store::Dictionary> dict;
std::vector<Row> stored;  // what the file holds during one input, as our reference sees it

[[noreturn]] void Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QString folder = QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
    const QString path =
        QString("%1/tivor-fuzz-%2.mdb").arg(folder).arg(QCoreApplication::applicationPid());
    QFile::remove(path);
    if (store::DbError e = store::CreateDictionary(path)) Fail("create", e.Text());
    store::DbError e;
    dict = store::Dictionary::OpenDictionary(path, &e);
    if (!dict) Fail("open", e.Text());
    std::atexit([] {
        dict.reset();
        QFile::remove(
            QString("/dev/shm/tivor-fuzz-%1.mdb").arg(QCoreApplication::applicationPid()));
    });
    return 0;
}

// Input: fields separated by 0x1F. The first is the search term; each further field is a
// word to add (its meaning is the field again), or, when it starts with 0x7F, a delete of
// the row added so far that its second byte points at.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> fields = input.split('\x1f');
    const QString term = QString::fromUtf8(fields[0]);
    for (qsizetype i = 1; i < fields.size() && i <= 64; ++i) {
        const QByteArray& f = fields[i];
        if (f.startsWith('\x7f') && f.size() > 1 && !stored.empty()) {
            const std::size_t victim = static_cast<unsigned char>(f[1]) % stored.size();
            if (store::DbError e = dict->Delete(store::StoredEntry(
                    stored[victim].id, stored[victim].word, stored[victim].word)))
                Fail("delete", e.Text());
            stored.erase(stored.begin() + static_cast<long>(victim));
            continue;
        }
        const QString word = QString::fromUtf8(f);
        qint64 id = 0;
        if (store::DbError e = dict->Insert(word, word, &id)) Fail("insert", e.Text());
        stored.push_back({id, word});
    }

    struct Expected {
        QByteArray key;
        qint64 id;
        QString shown;
    };
    std::vector<Expected> expected;
    const QString folded = test::ReferenceFold(term);
    for (const Row& r : stored)
        if (test::ReferenceFold(r.word).contains(folded))
            expected.push_back({test::ReferenceSortKey(r.word), r.id, test::ReferenceTrim(r.word)});
    std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        return a.key != b.key ? a.key < b.key : a.id < b.id;
    });

    store::Listing listing;
    if (store::DbError e = dict->Search(term, &listing)) Fail("search", e.Text());
    if (listing.size() != expected.size())
        Fail("row count", QString("term '%1': %2, expected %3")
                              .arg(term)
                              .arg(listing.size())
                              .arg(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (listing.IdAt(i) != expected[i].id ||
            QString::fromUtf8(listing.WordAt(i)) != expected[i].shown)
            Fail("row", QString("term '%1', row %2: '%3', expected '%4'")
                            .arg(term)
                            .arg(i)
                            .arg(QString::fromUtf8(listing.WordAt(i)), expected[i].shown));
    }
    // Every input starts from an empty dictionary, so a finding replays on its own.
    for (const Row& r : stored)
        if (store::DbError e = dict->Delete(store::StoredEntry(r.id, r.word, r.word)))
            Fail("delete", e.Text());
    stored.clear();
    return 0;
}
