// SPDX-License-Identifier: MIT
#include "Transfer.h"

#include "BulkInsert.h"
#include "FileStamp.h"
#include "ListingWalk.h"
#include "Reader.h"
#include "Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

namespace tivor::exchange {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

QString Named(const QString& path) { return QFileInfo(path).fileName(); }

// A word is one line: its line breaks (CRLF, LF or CR) become single spaces. True when
// there were any.
bool JoinLines(QByteArray* word) {
    if (!word->contains('\n') && !word->contains('\r')) return false;
    word->replace("\r\n", " ");
    word->replace('\r', ' ');
    word->replace('\n', ' ');
    return true;
}

void ReadInto(QFile& file, Encoding encoding, ImportPlan* plan) {
    ReadResult read = ReadRecords(file.readAll(), FormatFor(file.fileName()), encoding);
    if (!read.Ok()) {
        plan->error = QStringLiteral("%1, %2").arg(Named(file.fileName()), read.Message());
        plan->notUtf8 = read.notUtf8;
        return;
    }
    plan->skipped = read.skipped;
    plan->columnNames = read.columnNames;
    plan->entries.reserve(read.records.size());
    for (Record& r : read.records) {
        if (JoinLines(&r.word)) ++plan->joined;
        plan->entries.push_back({std::move(r.word), std::move(r.meaning)});
    }
}

// Writes all of the bytes or fails with the system's reason: a write cut short (the disk
// filled up) is tried again for the rest, which then reports why it cannot go on.
bool WriteAll(QSaveFile& file, QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

}  // namespace

std::size_t ImportPlan::StoredCount() const {
    return static_cast<std::size_t>(std::count(stored.begin(), stored.end(), true));
}

ImportPlan ReadImport(const QString& path, Encoding encoding) {
    ImportPlan plan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plan.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return plan;
    }
    try {
        ReadInto(file, encoding, &plan);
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
    if (!skipStored || plan.stored.size() != plan.entries.size()) return plan.entries;
    std::vector<store::NewEntry> chosen;
    chosen.reserve(plan.entries.size() - plan.StoredCount());
    for (std::size_t i = 0; i < plan.entries.size(); ++i)
        if (!plan.stored[i]) chosen.push_back(plan.entries[i]);
    return chosen;
}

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
    if (outcome.Ok()) {
        outcome.count = total;
        outcome.skipped = plan.entries.size() - total;
        outcome.added = std::move(entries);
    }
    return outcome;
}

}  // namespace

Outcome Import(store::Dictionary& dictionary, const ImportPlan& plan, bool skipStored,
               const Progress& progress) {
    return Added(plan, skipStored, progress,
                 [&](auto&&... args) { return dictionary.InsertAll(args...); });
}

Outcome ImportInto(const store::WorkFile& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress) {
    return Added(plan, skipStored, progress,
                 [&](auto&&... args) { return store::InsertAllEntriesInto(file, args...); });
}

Outcome ImportInto(const QString& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress) {
    return ImportInto(store::WorkFile{file, store::StampOf(file)}, plan, skipStored, progress);
}

namespace {

// Writes what walk visits, every entry in listing order, to the file at path: whole or not at
// all, an existing one replaced only once the new one is complete.
template <class Walk>
Outcome Exported(const QString& path, std::size_t total, const Progress& progress, Walk walk) {
    Outcome outcome;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return outcome;
    }
    Writer writer(FormatFor(path));
    bool writeFailed = false;
    const store::DbError e = walk([&](QByteArrayView word, QByteArrayView meaning) {
        writer.Add(word, meaning);
        ++outcome.count;
        if (writer.Buffer().size() >= kFlushBytes) {
            writeFailed = !WriteAll(file, writer.Buffer());
            writer.Buffer().clear();
            if (writeFailed) return false;
        }
        if (outcome.count % 2000 == 0 && progress && !progress(outcome.count, total)) {
            outcome.cancelled = true;
            return false;
        }
        return true;
    });
    if (!e && !writeFailed && !outcome.cancelled) writeFailed = !WriteAll(file, writer.Buffer());
    if (e || writeFailed || outcome.cancelled) {
        // The reason is taken before cancelling, which puts its own in its place.
        if (e)
            outcome.error = e.Text();
        else if (writeFailed)
            outcome.error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
        outcome.count = 0;
        return outcome;
    }
    // The last chance to cancel: past it the file is saved.
    if (progress && !progress(outcome.count, outcome.count)) {
        file.cancelWriting();
        outcome.cancelled = true;
        outcome.count = 0;
        return outcome;
    }
    if (!file.commit())
        outcome.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return outcome;
}

}  // namespace

Outcome ExportTo(store::Dictionary& dictionary, const QString& path, const Progress& progress) {
    store::Listing all;
    if (const store::DbError e = dictionary.Search(QString(), &all)) {
        Outcome outcome;
        outcome.error = e.Text();
        return outcome;
    }
    return Exported(path, all.size(), progress, [&](const store::EntryVisitor& visit) {
        return dictionary.ForEachEntry(visit);
    });
}

Outcome ExportFrom(const QString& file, const QString& path, std::size_t expected,
                   const Progress& progress) {
    return Exported(path, expected, progress, [&](const store::EntryVisitor& visit) {
        // The file as the walk's read transaction found it, at its first entry: bytes that
        // changed by the end under the same change counter were copied over it in place, and
        // the pages read may come from either file.
        std::optional<std::pair<store::FileStamp, QByteArray>> first;
        store::DbError e =
            store::ForEachEntryOf(file, [&](QByteArrayView word, QByteArrayView meaning) {
                if (!first) first.emplace(store::StampOf(file), store::ChangeCounterOf(file));
                return visit(word, meaning);
            });
        if (!e && first && !store::StampOf(file).SameBytes(first->first) &&
            store::ChangeCounterOf(file) == first->second)
            e = {store::DbError::kChangedElsewhere,
                 QStringLiteral("Another program rewrote %1 in place while its words were read, "
                                "so nothing was written. Try again.")
                     .arg(QDir::toNativeSeparators(file)),
                 {}};
        return e;
    });
}

}  // namespace tivor::exchange
