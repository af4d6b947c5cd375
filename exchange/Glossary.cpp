// SPDX-License-Identifier: MIT
#include "Glossary.h"

#include "Dictd.h"
#include "SaveFile.h"
#include "StarDict.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace tivor::exchange {

namespace {

// Brings TBX, StarDict and dictd files into an ImportPlan and writes TBX or StarDict out of it.
// Reading picks the parser by format and hands its ReadResult to TakeRecords, failures included.
// Writing is driven by the caller's walk, whose visitor returns false to stop, leaving the reason
// in a local for the checks that follow. The two sides share no state; the TBX export alone
// depends on languages set beforehand through SetTbxLanguages.
constexpr qsizetype kFlushBytes = 1 << 20;
constexpr std::size_t kProgressEvery = 2000;

std::mutex languagesLock;
TbxLanguages exportLanguages;  // under languagesLock

QString Named(const QString& path) { return QFileInfo(path).fileName(); }

// A file that cannot be opened returns only an error and leaves the plan untouched; otherwise what
// the parser left out and the languages it found go to the plan, and the records go back to the
// caller.
ReadResult ReadTbxFile(const QString& path, const TbxLanguages* languages, ImportPlan* plan) {
    QFile file(path);
    ReadResult refused;
    if (!file.open(QIODevice::ReadOnly)) {
        refused.error = file.errorString();
        return refused;
    }
    TbxRead read = ReadTbx(file.readAll(), languages);
    plan->leftOut = read.leftOut;
    plan->languages = read.languages;
    plan->chooseLanguages = read.mustChoose;
    plan->taken = read.taken;
    return std::move(read.result);
}

}  // namespace

bool IsGlossary(Format format) {
    return format == Format::Tbx || format == Format::StarDict || format == Format::Dictd;
}

// Whatever is neither TBX nor StarDict is read as dictd, so the format must have passed
// IsGlossary. languages matters to TBX alone.
void ReadGlossaryInto(const QString& path, Format format, const TbxLanguages* languages,
                      ImportPlan* plan) {
    ReadResult read;
    if (format == Format::Tbx) {
        read = ReadTbxFile(path, languages, plan);
    } else if (format == Format::StarDict) {
        StarDictRead stardict = ReadStarDict(path);
        if (stardict.leftOut > 0)
            plan->leftOut << QStringLiteral(
                                 "%1 parts of entries that are not text (sounds, "
                                 "pictures)")
                                 .arg(stardict.leftOut);
        read = std::move(stardict.result);
    } else {
        read = ReadDictd(path);
    }
    TakeRecords(Named(path), std::move(read), plan);
}

void SetTbxLanguages(const TbxLanguages& languages) {
    std::lock_guard<std::mutex> lock(languagesLock);
    exportLanguages = languages;
}

namespace {

Outcome Failed(QString error) {
    Outcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

Outcome Cancelled() {
    Outcome outcome;
    outcome.cancelled = true;
    return outcome;
}

Outcome ExportTbx(const QString& path, std::size_t total, const Progress& progress,
                  const EntryWalk& walk) {
    SaveFile file(path);
    if (!file.Open()) return Failed(file.Error());
    TbxLanguages languages;
    {
        // Copied under the lock, which is then released: a long export does not hold up
        // SetTbxLanguages, and a change midway cannot give one file two sets of languages.
        std::lock_guard<std::mutex> lock(languagesLock);
        languages = exportLanguages;
    }
    TbxWriter writer(languages);
    std::size_t count = 0;
    QString error;
    bool cancelled = false;
    const store::DbError e = walk([&](QByteArrayView word, QByteArrayView meaning) {
        if (!writer.Add(word, meaning)) {
            error = writer.Error() + QStringLiteral(" Nothing was written.");
            return false;
        }
        ++count;
        // Flushed once it reaches 1 MiB and then emptied, so memory stays bounded and no text is
        // written twice.
        if (writer.Buffer().size() >= kFlushBytes) {
            if (!file.Write(writer.Buffer())) {
                error = file.Error();
                return false;
            }
            writer.Buffer().clear();
        }
        // Asked at entries 2000, 4000 and so on; an empty progress function means nobody can
        // cancel.
        if (count % kProgressEvery == 0 && progress && !progress(count, total)) {
            cancelled = true;
            return false;
        }
        return true;
    });
    // A visitor that stops the walk is not taken for a database error, so the walk's own error,
    // the visitor's and a cancel are told apart here, before anything is committed.
    if (e) return Failed(e.Text());
    if (!error.isEmpty()) return Failed(error);
    // Passes count twice, not total, so the last report reads as complete even if the walk visited
    // a different number.
    if (cancelled || (progress && !progress(count, count))) return Cancelled();
    // Finish comes before the last Write, which also carries the entries still below the flush
    // size.
    writer.Finish();
    if (!file.Write(writer.Buffer()) || !file.Commit()) return Failed(file.Error());
    Outcome outcome;
    outcome.count = count;
    return outcome;
}

// Unlike TBX, all entries are gathered in memory first, since WriteStarDict takes them as one
// list; a cancel during the walk therefore comes before any writing.
Outcome ExportStarDict(const QString& path, std::size_t total, const Progress& progress,
                       const EntryWalk& walk) {
    std::vector<Record> entries;
    entries.reserve(total);
    bool cancelled = false;
    const store::DbError e = walk([&](QByteArrayView word, QByteArrayView meaning) {
        // The views own no bytes, so each entry is copied to outlast its visit.
        entries.push_back({word.toByteArray(), meaning.toByteArray()});
        if (entries.size() % kProgressEvery == 0 && progress && !progress(entries.size(), total)) {
            cancelled = true;
            return false;
        }
        return true;
    });
    if (e) return Failed(e.Text());
    if (cancelled || (progress && !progress(entries.size(), entries.size()))) return Cancelled();
    // The dictionary is named after the file without its last ending: "id.en.ifo" gives "id.en".
    if (const QString error = WriteStarDict(path, entries, QFileInfo(path).completeBaseName());
        !error.isEmpty())
        return Failed(error);
    Outcome outcome;
    outcome.count = entries.size();
    return outcome;
}

}  // namespace

Outcome ExportGlossary(const QString& path, Format format, std::size_t total,
                       const Progress& progress, const EntryWalk& walk) {
    if (format == Format::Dictd)
        return Failed(QStringLiteral("%1: Tivor reads dictd dictionaries but does not write "
                                     "them; choose TBX or StarDict.")
                          .arg(Named(path)));
    return format == Format::StarDict ? ExportStarDict(path, total, progress, walk)
                                      : ExportTbx(path, total, progress, walk);
}

}  // namespace tivor::exchange
