// SPDX-License-Identifier: MIT
#include "Transfer.h"

#include "BulkInsert.h"
#include "FileStamp.h"
#include "Glossary.h"
#include "ListingWalk.h"
#include "Reader.h"
#include "SaveFile.h"
#include "StoredEntries.h"
#include "Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace tivor::exchange {

namespace {

// Moves word lists between text files and a store, in both directions. An import takes two steps:
// ReadImport turns a file into an ImportPlan, then Import or ImportInto hands the plan's entries
// to the store, leaving out those marked in plan.stored if asked. An export passes each entry the
// store visits through a Writer to a QSaveFile, emptying the buffer once it holds kFlushBytes (1
// << 20, or 1048576 bytes). Each pair of entry points shares one template, Added or Exported, and
// differs in the store call it passes in. Failures come back as text in the plan or the Outcome.
constexpr qsizetype kFlushBytes = 1 << 20;

QString Named(const QString& path) { return QFileInfo(path).fileName(); }

// A word is one line: its line breaks (CRLF, LF or CR) become single spaces. True when
// there were any.
bool JoinLines(QByteArray* word) {
    if (!word->contains('\n') && !word->contains('\r')) return false;
    // The pair goes first: replaced singly, "a\r\nb" would get two spaces instead of one.
    word->replace("\r\n", " ");
    word->replace('\r', ' ');
    word->replace('\n', ' ');
    return true;
}

}  // namespace

void TakeRecords(const QString& fileName, ReadResult read, ImportPlan* plan) {
    if (!read.Ok()) {
        plan->error = QStringLiteral("%1, %2").arg(fileName, read.Message());
        plan->notUtf8 = read.notUtf8;
        return;
    }
    plan->skipped = read.skipped;
    plan->columnNames = read.columnNames;
    plan->notes = std::move(read.notes);
    plan->entries.reserve(read.records.size());
    for (Record& r : read.records) {
        if (JoinLines(&r.word)) ++plan->joined;
        plan->entries.push_back({std::move(r.word), std::move(r.meaning)});
    }
}

namespace {

void ReadInto(const QString& path, QFile& file, Encoding encoding, const TbxLanguages* languages,
              ImportPlan* plan) {
    const Format format = FormatFor(path);
    if (IsGlossary(format)) {
        ReadGlossaryInto(path, format, languages, plan);
        return;
    }
    TakeRecords(Named(file.fileName()), ReadRecords(file.readAll(), format, encoding), plan);
}

}  // namespace

std::size_t ImportPlan::StoredCount() const {
    return static_cast<std::size_t>(std::count(stored.begin(), stored.end(), true));
}

ImportPlan ReadImport(const QString& path, Encoding encoding, const TbxLanguages* languages) {
    ImportPlan plan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plan.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return plan;
    }
    try {
        ReadInto(path, file, encoding, languages, &plan);
    } catch (const std::bad_alloc&) {
        plan = ImportPlan();
        plan.error = QStringLiteral(
                         "%1: the file is too large to read into this computer's "
                         "memory (%2 MB)")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(file.size() / (1024 * 1024));
    }
    return plan;
}

namespace {

// The plan's entries that go in: all, or those not there already.
std::vector<store::NewEntry> Chosen(const ImportPlan& plan, bool skipStored) {
    // The marks count only when there is one for each entry; a plan that was not looked up has
    // none, and all its entries go in.
    if (!skipStored || plan.stored.size() != plan.entries.size()) return plan.entries;
    std::vector<store::NewEntry> chosen;
    chosen.reserve(plan.entries.size() - plan.StoredCount());
    for (std::size_t i = 0; i < plan.entries.size(); ++i)
        if (!plan.stored[i]) chosen.push_back(plan.entries[i]);
    return chosen;
}

// insert gets the entries, a callback that returns false to stop, and where to put the cancelled
// flag and the new Ids. An empty progress never stops it.
template <class Insert>
Outcome Added(const ImportPlan& plan, bool skipStored, const Progress& progress, Insert insert) {
    Outcome outcome;
    std::vector<store::NewEntry> entries = Chosen(plan, skipStored);
    const std::size_t total = entries.size();
    const store::DbError e = insert(
        entries, [&](std::size_t done) { return !progress || progress(done, total); },
        &outcome.cancelled, &outcome.addedIds);
    if (e) outcome.error = e.Text();
    outcome.changedElsewhere = e.ChangedElsewhere();
    // The counts and entries are filled in only on success. With 10 entries of which 3 are marked
    // and skipped, total is 7 and skipped is 3.
    if (outcome.Ok()) {
        outcome.count = total;
        outcome.skipped = plan.entries.size() - total;
        outcome.added = std::move(entries);
    }
    return outcome;
}

}  // namespace

store::DbError MarkStored(const QString& file, ImportPlan* plan) {
    return store::FindStoredIn(file, plan->entries, &plan->stored);
}

Outcome ImportInto(const store::WorkFile& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress) {
    return Added(plan, skipStored, progress,
                 [&](auto&&... args) { return store::InsertAllEntriesInto(file, args...); });
}

Outcome ImportInto(const QString& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress) {
    return ImportInto(store::WorkFile{file, store::StampOf(file), {}}, plan, skipStored, progress);
}

namespace {

// Writes what walk visits, every entry in listing order, to the file at path: whole or not at
// all, an existing one replaced only once the new one is complete.
template <class Walk>
Outcome Exported(const QString& path, Format format, std::size_t total, const Progress& progress,
                 Walk walk) {
    if (IsGlossary(format)) return ExportGlossary(path, format, total, progress, walk);
    Outcome outcome;
    SaveFile file(path);
    if (!file.Open()) {
        outcome.error = file.Error();
        return outcome;
    }
    Writer writer(format);
    bool writeFailed = false;
    const store::DbError e = walk([&](QByteArrayView word, QByteArrayView meaning) {
        writer.Add(word, meaning);
        ++outcome.count;
        if (writer.Buffer().size() >= kFlushBytes) {
            writeFailed = !file.Write(writer.Buffer());
            writer.Buffer().clear();
            if (writeFailed) return false;
        }
        // Never done == total during the walk: that report is the last, before the move.
        if (outcome.count % 2000 == 0 && progress &&
            !progress(outcome.count, std::max(total, outcome.count + 1))) {
            outcome.cancelled = true;
            return false;
        }
        return true;
    });
    // The last piece, the sync and the move are checked as every write is: a small file is
    // all last piece. The last chance to cancel comes before the move: past it the file is
    // saved.
    if (!e && !writeFailed && !outcome.cancelled) {
        writeFailed = !file.Write(writer.Buffer());
        if (!writeFailed && progress && !progress(outcome.count, outcome.count))
            outcome.cancelled = true;
        else if (!writeFailed)
            writeFailed = !file.Commit();
    }
    if (e || writeFailed || outcome.cancelled) {
        if (e)
            outcome.error = e.Text();
        else if (writeFailed)
            outcome.error = file.Error();
        outcome.count = 0;  // the file aside goes with `file`
    }
    return outcome;
}

}  // namespace

Outcome ExportTo(store::Dictionary& dictionary, const QString& path, const Progress& progress,
                 std::optional<Format> format) {
    store::Listing all;
    if (const store::DbError e = dictionary.Search(QString(), &all)) {
        Outcome outcome;
        outcome.error = e.Text();
        return outcome;
    }
    return Exported(
        path, format.value_or(FormatFor(path)), all.size(), progress,
        [&](const store::EntryVisitor& visit) { return dictionary.ForEachEntry(visit); });
}

Outcome ExportFrom(const QString& file, const QString& path, std::size_t expected,
                   const Progress& progress, std::optional<Format> format) {
    return Exported(
        path, format.value_or(FormatFor(path)), expected, progress,
        [&](const store::EntryVisitor& visit) {
            // The file as the walk's read transaction found it, at its first entry: bytes that
            // changed by the end under the same change counter were copied over it in place,
            // and the pages read may come from either file.
            std::optional<std::pair<store::FileStamp, QByteArray>> first;
            store::DbError e =
                store::ForEachEntryOf(file, [&](QByteArrayView word, QByteArrayView meaning) {
                    if (!first) first.emplace(store::StampOf(file), store::ChangeCounterOf(file));
                    return visit(word, meaning);
                });
            if (!e && first && !first->second.isEmpty() &&
                !store::StampOf(file).SameBytes(first->first) &&
                store::ChangeCounterOf(file) == first->second)
                e = {store::DbError::kChangedElsewhere,
                     QStringLiteral("Another program rewrote %1 in place while its words were "
                                    "read, so nothing was written. Try again.")
                         .arg(QDir::toNativeSeparators(file)),
                     {}};
            return e;
        });
}

}  // namespace tivor::exchange
