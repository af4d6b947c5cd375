// SPDX-License-Identifier: MIT
#include "Data.h"

#include "Dictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <random>

namespace tivor::bench {

// Supplies the benchmarks' dictionaries: the path of a real one if it exists, or a generated one
// that is built once and then reused. The random generators are seeded with the row count, so a
// size gives the same words again when rebuilt with the same libraries.
QString DataFolder() {
    const QByteArray env = qgetenv("TIVOR_BENCH_DATA");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data")
                         : QString::fromLocal8Bit(env);
}

QString RealDictionaryPath() {
    const QString path = DataFolder() + QStringLiteral("/real.mdb");
    return QFile::exists(path) ? path : QString();
}

namespace {

QByteArray RandomWord(QRandomGenerator& rng, int i) {
    static const char* const syllables[] = {
        "a",  "an", "ang", "ba", "be", "bi", "bu", "ca", "da", "di", "du", "e",  "ga", "gi",
        "ha", "i",  "ja",  "ka", "ke", "ki", "ku", "la", "li", "lu", "ma", "me", "mi", "mu",
        "na", "ni", "nya", "o",  "pa", "pe", "ra", "ri", "ru", "sa", "se", "si", "su", "ta",
        "te", "ti", "tu",  "u",  "wa", "ya", "ng", "er", "or", "is", "ol", "ut"};
    const int n = 2 + rng.bounded(3);
    QByteArray word;
    for (int s = 0; s < n; ++s) word += syllables[rng.bounded(int(std::size(syllables)))];
    // Hits i = 3, 7003, 14003 and so on, so 10000 rows get two such words. No syllable contains x
    // or q, so the term cannot arise by chance.
    if (i % 7000 == 3) word += "xq";
    if (i % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

QByteArray RandomMeaning(QRandomGenerator& rng) {
    const int length = 50 + rng.bounded(151);
    QByteArray meaning;
    meaning.reserve(length);
    while (meaning.size() < length) {
        // The fixed 1 meets neither special case in RandomWord, so meanings hold no "xq" and no
        // capitals.
        meaning += RandomWord(rng, 1);
        meaning += rng.bounded(8) == 0 ? '\n' : ' ';
    }
    meaning.truncate(length);
    return meaning;
}

}  // namespace

QString MakeDictionary(const QString& folder, int rows) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("bench-%1.mdb").arg(rows));
    // An existing file is taken as it is; after a change to the generator, delete it to get new
    // data.
    if (QFile::exists(path)) return path;
    QRandomGenerator rng(rows);
    std::vector<store::NewEntry> entries;
    entries.reserve(rows);
    for (int i = 0; i < rows; ++i) entries.push_back({RandomWord(rng, i), RandomMeaning(rng)});
    std::shuffle(entries.begin(), entries.end(), std::mt19937(rows));
    // Built under another name and renamed when complete, so an interrupted run leaves no
    // half-filled file that the check above would accept.
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    if (store::DbError e = store::CreateDictionary(partial, entries))
        qFatal("bench data: %s", qPrintable(e.Text()));
    QFile::rename(partial, path);
    return path;
}

}  // namespace tivor::bench
