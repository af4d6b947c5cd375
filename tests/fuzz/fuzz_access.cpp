// SPDX-License-Identifier: MIT
// Fuzzes what Tivor does when it starts on an Access file: the whole conversion in place,
// through the real tivor-access-reader (a process of its own, where libmdb may crash or
// loop on a damaged file) and what reads that reader's output. What libmdb does in there is
// the reader's to suffer; this fails only on what is Tivor's own:
// - a conversion that outlasts the reader's limits (libFuzzer's -timeout),
// - memory taken past the bound (-malloc_limit_mb, -rss_limit_mb),
// - a refusal that changed the original, or left anything beside it,
// - a conversion said to be done whose dictionary does not hold its words, holds a word or
//   meaning with a control character below U+0009, or whose original was not kept byte
//   for byte.
#include "Access.h"
#include "Dictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

[[noreturn]] void Fault(const char* what, const QString& said) {
    std::fprintf(stderr, "fuzz_access: %s (%s)\n", what, qPrintable(said));
    std::abort();
}

void CheckRefusal(const QString& path, const QByteArray& original, const QString& error) {
    if (error.isEmpty()) Fault("a refusal without a word", error);
    if (Bytes(path) != original) Fault("the original changed", error);
    if (QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden) !=
        QStringList({QStringLiteral("Tivor.mdb")}))
        Fault("files left beside the original", error);
}

void CheckConversion(const QString& path, const QByteArray& original,
                     const tivor::exchange::InPlaceConversion& done) {
    if (Bytes(done.keptAs) != original) Fault("the original was not kept whole", done.keptAs);
    tivor::store::DbError e;
    auto dict = tivor::store::Dictionary::OpenDictionary(path, &e);
    if (!dict) Fault("the new dictionary cannot be opened", e.Text());
    tivor::store::Listing all;
    if (dict->Search(QString(), &all) || all.size() != done.outcome.count)
        Fault("the new dictionary does not hold the words said", QString());
    // A value that took in its neighbour's bytes (a row's layout damaged) shows as NULs and
    // the controls before the tab, which no text holds.
    for (std::size_t i = 0; i < all.size(); ++i) {
        tivor::store::Entry entry;
        if (dict->ReadEntry(all.IdAt(i), &entry, i) || !entry.found)
            Fault("a word listed cannot be read", QString());
        for (const QString& text : {entry.word, entry.meaning}) {
            for (const QChar c : text) {
                if (c.unicode() < 0x09) Fault("a control character came over", entry.word);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tivor::exchange::AccessReader reader = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/tivor-access-reader"),
        {20000, 5000}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tivor.mdb"));
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size()) std::abort();
    file.close();
    const tivor::exchange::InPlaceConversion done =
        tivor::exchange::ConvertAccessInPlace(reader, path);
    if (done.outcome.Ok())
        CheckConversion(path, original, done);
    else
        CheckRefusal(path, original, done.outcome.error);
    return 0;
}
