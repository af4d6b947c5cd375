// SPDX-License-Identifier: MIT
// Long work on the dictionary's file from another thread, on a connection of its own: an
// import, an export, the undo of an import. While it runs, the file it began on is the one
// the window shows, and its commit goes to that file alone.
#include "Dictionary.h"

#include "BulkCache.h"
#include "Connection.h"
#include "Reloader.h"
#include "Statement.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <optional>
#include <utility>

namespace tivor::store {

DbError Dictionary::BeginWork(bool write, const QString& refused, Work* work) {
    *work = Work();
    if (DbError e = write ? ReadyToWrite(refused) : NoticeFileChange(true)) return Explained(e);
    // The file as it is now, once what came since was looked for: the work is meant for it.
    work->file = {c_->file, StampOf(c_->file), ChangeCounterOf(c_->file)};
    work->hold = std::make_shared<WorkHold>(reloader_, holds_);
    return {};
}

void Dictionary::EndWork(Work* work, bool wrote, bool told) {
    work->hold.reset();
    const FileStamp now = StampOf(path_);
    if (wrote && c_->StillAt(path_, now)) known_ = now;
    if (!told) return;
    (void)NoticeFileChange(false);  // when it cannot be read yet, a later look tells
    if (state_ == FileState::kReplaced || state_ == FileState::kRewritten)
        state_ = FileState::kOpen;
}

DbError Dictionary::ReadyForWorkWrite(const Work& work, const QString& refused) {
    const FileStamp now = StampOf(path_);
    if (FileReplaced() || !now.SameFile(work.file.file))
        return Explained(
            {DbError::kChangedElsewhere,
             QStringLiteral("Another file has taken the place of %1 (or it was "
                            "removed) while Tivor was working on it, so %2.")
                 .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath()), refused),
             {}});
    if (RewrittenInPlace())
        return {DbError::kChangedElsewhere, RefusalFor(FileState::kRewritten, path_, refused), {}};
    return Explained(WritableAsShown(refused));
}

void Dictionary::TakeInAdded(const std::vector<NewEntry>& entries, const std::vector<qint64>& ids) {
    if (ids.size() != entries.size() || !words_) return;
    ApplyChanges();  // so that these are merged in one pass at the next search
    for (std::size_t i = 0; i < ids.size(); ++i)
        Learn({true, ids[i], entries[i].word, meaningsWanted_ ? entries[i].meaning : QByteArray()});
    AfterOwnWrite();
}

DbError Dictionary::ChangeRowsElsewhere(const std::vector<Row>& from, const std::vector<Row>& to,
                                        const QString& refused, const RunElsewhere& run) {
    Work work;
    if (DbError e = BeginWork(true, refused, &work)) return e;
    DbError e;
    std::optional<Row> stood;
    bool taken = false;
    // Rows removed all over the words: they are read again there too, not on this thread.
    const bool readBack = !from.empty();
    // Sized for the rows the file holds after the change, not before: the undo of a large
    // import would otherwise keep room for every row it removed.
    const std::size_t known = words_ ? words_->size() : 0;
    const std::size_t rows = known + to.size() > from.size() ? known + to.size() - from.size() : 0;
    const qsizetype bytes =
        known ? qsizetype(double(words_->Bytes()) * double(rows) / double(known)) : 0;
    std::shared_ptr<const WordIndex> read;
    run([&] {
        std::unique_ptr<Connection> c = Connection::OpenForWork(work.file, &e);
        if (!c) return;
        BulkCache cache(c->db);  // touches rows all over the file
        const Row* at = nullptr;
        e = c->Begin();
        if (!e) e = ChangeRowsInTransaction(*c, from, to, &at, &taken);
        if (!e && !at) e = c->Commit();
        e = c->Explained(e);
        if ((e || at) && c->InTransaction()) (void)c->rollback.Run();  // nothing half done
        if (at) stood = *at;
        if (!e && !at && readBack) read = ReadWords(*c, rows, bytes);
    });
    EndWork(&work, !e.ChangedElsewhere(), e.ChangedElsewhere());
    if (e.ChangedElsewhere()) e.message += QStringLiteral(", so %1.").arg(refused);
    if (e.code == SQLITE_READONLY) state_ = FileState::kReadOnly;
    if (e) return Explained(e);
    if (stood) return RefusedAt(*stood, taken, refused);
    if (read)
        TakeInWords(std::move(read));
    else
        LearnChangedRows(from, to);
    AfterOwnWrite();
    return {};
}

std::shared_ptr<const WordIndex> Dictionary::ReadWords(Connection& c, std::size_t rows,
                                                       qsizetype bytes) {
    WordIndex::Builder words(rows, bytes);
    ResetOnExit reset(c.load);
    DbError e;
    while (c.load.Step(&e)) words.Add(c.load.Int64(0), c.load.Bytes(1));
    return e ? nullptr : words.Finish();
}

void Dictionary::TakeInWords(std::shared_ptr<const WordIndex> read) {
    // A read in the background began before this one, and can tell no more.
    reloader_->Cancel();
    ticket_ = 0;
    DropLearned();
    tidy_.Release({std::exchange(words_, std::move(read))});
    DropChanges();  // the file as read holds them
    // seenVersion_ stays: the work's commit shows as another program's, and the read of every
    // word that it brings finds the words as they are.
}

}  // namespace tivor::store
