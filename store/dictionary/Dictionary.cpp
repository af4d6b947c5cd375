// SPDX-License-Identifier: MIT
#include "Dictionary.h"

#include "BulkCache.h"
#include "BulkInsert.h"
#include "Connection.h"
#include "ContentDigest.h"
#include "Fold.h"
#include "IndexSort.h"
#include "ListingWalk.h"
#include "RangeLoad.h"
#include "Reloader.h"
#include "ReturnMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace tivor::store {

namespace {

DbError ChangedElsewhere(const QString& message) {
    return {DbError::kChangedElsewhere, message, {}};
}

// At most this many rows another program added are patched in at a key; more come with the
// background read, which is not waited for.
constexpr qint64 kMostAddedAtAKey = 16;
// Past this many rows added at once, they are merged in one pass rather than one by one.
constexpr std::size_t kMostPatchedOneByOne = 8;

}  // namespace

namespace {

// A row found with these values as stored (null for NULL), and as listed.
Entry FoundEntry(qint64 id, QByteArray word, QByteArray meaning) {
    Entry entry;
    entry.found = true;
    entry.id = id;
    entry.storedWord = std::move(word);
    entry.storedMeaning = std::move(meaning);
    entry.word = QString::fromUtf8(TrimSpaces(QByteArrayView(entry.storedWord)));
    entry.meaning = QString::fromUtf8(TrimSpaces(QByteArrayView(entry.storedMeaning)));
    return entry;
}

}  // namespace

Entry StoredEntry(qint64 id, const QString& word, const QString& meaning) {
    return FoundEntry(id, word.toUtf8(), meaning.toUtf8());
}

namespace {
DbError ExplainedAt(const QString& path, DbError e);
}  // namespace

std::unique_ptr<Dictionary> Dictionary::OpenDictionary(const QString& path, DbError* error,
                                                       std::function<void()> readLanded) {
    std::unique_ptr<Connection> connection = Connection::Open(path, error);
    if (!connection) {
        *error = ExplainedAt(path, *error);  // at start too, the plain cause
        return nullptr;
    }
    return std::unique_ptr<Dictionary>(
        new Dictionary(path, std::move(connection), std::move(readLanded)));
}

Dictionary::Dictionary(const QString& path, std::unique_ptr<Connection> connection,
                       std::function<void()> readLanded)
    : path_(path),
      c_(std::move(connection)),
      known_(c_->opened),
      readLanded_(std::move(readLanded)),
      reloader_(std::make_shared<Reloader>(c_->file, readLanded_)) {}

// A hold still out keeps the Reloader, but it must call back no more.
Dictionary::~Dictionary() { reloader_->Stop(); }

std::uint64_t Dictionary::ReadsEnded() const { return reloader_->Ended(); }

DbError Dictionary::ReadVersion(qint64* version) {
    ResetOnExit reset(c_->version);
    DbError e;
    if (c_->version.Step(&e)) *version = c_->version.Int64(0);
    return e;
}

DbError Dictionary::Reload() {
    const WordIndex::FirstRowsShown early = std::exchange(early_, {});
    // A read in the background began before this one, and can tell no more.
    reloader_->Cancel();
    ticket_ = 0;
    DropLearned();
    qint64 version = 0;
    FileStamp stamp;
    // The version and the file as the read found them: inside its transaction.
    auto readVersion = [&] {
        DbError e = ReadVersion(&version);
        stamp = StampOf(path_);
        return e;
    };
    // A re-read is sized by the last one; most of the words will still be there.
    WordIndex::Builder words(words_ ? words_->size() + 64 : 0, words_ ? words_->Bytes() + 1024 : 0);
    const bool inRanges = LoadInRanges(c_->db, c_->file, readVersion, &words);
    if (!inRanges) {
        if (DbError e = readVersion()) return e;
        // Each page of the word index is read once: a cache of the usual size would keep
        // every one of them, for a small dictionary as much again as its words.
        CacheSize readOnce(c_->db, 16);
        Statement& load = c_->load;
        ResetOnExit reset(load);
        DbError e;
        while (load.Step(&e)) words.Add(load.Int64(0), load.Bytes(1));
        if (e) return e;
    }
    std::shared_ptr<const WordIndex> asRead;
    std::shared_ptr<const WordIndex> read = words.Finish(&asRead, early);
    if (!read) return WordsTooLarge(QDir::toNativeSeparators(path_));
    std::shared_ptr<const WordIndex> before = std::exchange(words_, std::move(read));
    tidy_.Release({std::move(asRead), std::move(before)});
    DropChanges();  // the file as read holds them
    seenVersion_ = version;
    known_ = stamp;
    trouble_ = {};
    return {};
}

bool Dictionary::FileReplaced() const { return !c_->StillAt(path_); }

bool Dictionary::RewrittenInPlace() {
    // Under a read lock, so that no commit lands between the version and the look at the file.
    if (c_->beginRead.Run()) return false;
    qint64 version = 0;
    const DbError e = ReadVersion(&version);
    const FileStamp locked = StampOf(path_);
    if (c_->InTransaction()) (void)c_->rollback.Run();  // read only: nothing to keep
    // A commit SQLite tells of: CatchUp reads what it brought and notes the file then.
    if (e || version != seenVersion_) return false;
    if (locked.SameBytes(known_)) return false;
    // In write-ahead-log mode a checkpoint writes the file with no commit to tell of.
    if (!CountsCommits(path_)) {
        known_ = locked;
        return false;
    }
    return true;
}

DbError Dictionary::NoticeFileChange(bool wait) {
    // The work began on this file: no other is taken in before it ends.
    if (Held()) return {};
    // The usual look costs one stat: the same file, with the bytes it had.
    const FileStamp now = StampOf(path_);
    if (!c_->StillAt(path_, now)) return TakeInNewFile(wait, FileState::kReplaced);
    if (now.SameBytes(known_) || !RewrittenInPlace()) return {};
    // The bytes moved with no commit to tell of. What this connection reads now (its page
    // cache included) is compared with what a new one reads: a touch, or a sync tool setting
    // the file's time, changed nothing, and the dictionary stays the one the window knows;
    // a copy put over it in place gives other rows, or the old cache's pages beside new ones.
    std::uint64_t before = 0;
    const bool digested = !ContentDigest(c_->db, &before);
    const FileState was = state_;
    const DbError e = TakeInNewFile(wait, FileState::kRewritten);
    std::uint64_t after = 0;
    if (!e && digested && !ContentDigest(c_->db, &after) && after == before) {
        state_ = was;
        --filesTakenIn_;
    }
    return e;
}

DbError Dictionary::TakeInNewFile(bool wait, FileState why) {
    DbError e;
    std::unique_ptr<Connection> fresh = Connection::Open(path_, &e, wait);
    if (!fresh) {
        // None there (yet): the words as last read stay listed.
        if (!QFileInfo::exists(path_)) state_ = FileState::kRemoved;
        return e;
    }
    // The background read follows the file the connection has open, not the path.
    reloader_->Stop();
    reloader_ = std::make_shared<Reloader>(fresh->file, readLanded_);
    c_ = std::move(fresh);
    known_ = c_->opened;
    state_ = why;
    // Nothing of the old file's words may stand for the new one's, even if it cannot be read.
    std::shared_ptr<const WordIndex> before = std::move(words_);
    DropChanges();
    DbError read = Reload();
    c_->WaitForLocks(true);
    ++filesTakenIn_;
    tidy_.Release({std::move(before)});
    return read;
}

DbError Dictionary::CatchUp() {
    // Long work of ours is on the file: what came meanwhile is taken in once it has ended.
    if (Held()) return {};
    if (DbError e = NoticeFileChange(false)) return Explained(e);
    if (!words_) {
        // Nothing to show yet at the first read: that one waits for a writer, as a command
        // does; later ones (a new file that was busy) do not.
        c_->WaitForLocks(firstRead_);
        DbError e = Reload();
        c_->WaitForLocks(true);
        if (!e) firstRead_ = false;
        return Explained(e);
    }
    TakeInLanded();
    ApplyChanges();
    c_->WaitForLocks(false);
    qint64 version = 0;
    DbError e = ReadVersion(&version);
    if (!e && version != seenVersion_) {
        bool all = false;
        FileStamp stamp;
        e = ReadAdded(kMostAddedAtAKey, &all, &version, &stamp);
        if (!e) {
            seenVersion_ = version;
            known_ = stamp;
            trouble_ = {};  // the read asked for below tells whether it still stands
            ApplyChanges();
            ReadAllInBackground();  // for what no Id tells: words changed in place, rows removed
        }
    }
    c_->WaitForLocks(true);
    if (!e) FitMeanings();
    FitGrams();
    return Explained(e ? e : trouble_);
}

DbError Dictionary::Search(const QString& term, Listing* out) {
    DbError e = CatchUp();
    // Only at a key: the window's own looks do not, so as not to spin on a broken file.
    if (ReadAgainAtKey()) {
        c_->WaitForLocks(false);
        e = Explained(Reload());
        c_->WaitForLocks(true);
    }
    *out = Listing();
    if (!words_) return e;
    const QByteArray folded = FoldKey(term);
    out->index = words_;
    out->all = folded.isEmpty();
    out->meanings = MeaningsReady();
    out->rows = out->all ? RowNumbers{} : words_->Find(folded, out->meanings);
    return e;
}

DbError Dictionary::ReadAdded(qint64 most, bool* all, qint64* version, FileStamp* stamp) {
    ApplyChanges();  // so that the highest Id known is the words' own
    const qint64 past = words_->MaxId();
    std::vector<Change> added;
    Statement& rows = c_->addedSince;
    DbError e = c_->beginRead.Run();  // the version and the rows of one state of the file
    qint64 versionRead = 0;
    if (!e) e = ReadVersion(&versionRead);
    if (!e && stamp) *stamp = StampOf(path_);
    if (!e && meaningsWanted_) {
        e = ReadAddedWithMeanings(past, most < 0 ? -1 : most + 1, &added);
    } else {
        if (!e) e = rows.Bind(1, past);
        if (!e) e = rows.Bind(2, most < 0 ? -1 : most + 1);
        ResetOnExit reset(rows);
        while (!e && rows.Step(&e))
            added.push_back({true, rows.Int64(0), rows.Bytes(1).toByteArray(), {}});
    }
    if (c_->InTransaction()) (void)c_->rollback.Run();  // read only: nothing to keep
    if (e) return e;
    if (version) *version = versionRead;
    *all = most < 0 || qint64(added.size()) <= most;
    if (*all)
        for (Change& row : added) Learn(std::move(row));
    return {};
}

// An import's rows are millions of changes: their room goes back with them.
void Dictionary::DropChanges() { std::vector<Change>().swap(changes_); }
void Dictionary::DropLearned() { std::vector<std::pair<std::uint64_t, Change>>().swap(learned_); }

void Dictionary::Learn(Change change) {
    if (ticket_) learned_.emplace_back(ticket_, change);
    changes_.push_back(std::move(change));
}

// A user who has just asked for the meanings waits for them: that read takes every core.
void Dictionary::ReadAllInBackground() {
    const bool firstMeanings = meaningsWanted_ && !(words_ && words_->HasMeanings());
    ticket_ = reloader_->Request(words_.get(), meaningsWanted_, firstMeanings);
    meaningsFor_.reset();
}

bool Dictionary::WordsAsTheFileHolds() {
    if (!words_ || ticket_ || trouble_ || Held() || !changes_.empty()) return false;
    if (!StampOf(path_).SameBytes(known_)) return false;
    // data_version changes with every commit of another connection (of any program) since
    // the words were read at seenVersion_; our own commits are in the words already.
    c_->WaitForLocks(false);
    qint64 version = 0;
    const DbError e = ReadVersion(&version);
    c_->WaitForLocks(true);
    return !e && version == seenVersion_;
}

// Reading the words again beside the meanings would be half the read's time, and hold the
// words twice at its peak.
void Dictionary::ReadMeaningsInBackground() {
    ApplyChanges();
    if (!WordsAsTheFileHolds() || words_->HasMeanings()) return ReadAllInBackground();
    ticket_ = reloader_->RequestMeanings(words_->Ids());
    meaningsFor_ = words_;
}

void Dictionary::TakeInMeanings(std::shared_ptr<WordIndex::LaidOut> read, const DbError& error,
                                std::uint64_t ticket) {
    if (ticket != ticket_) return;  // a newer read is on its way, which brings the meanings
    ticket_ = 0;
    // A change learned since (ours, or a row read back) was made on words it does not hold.
    const bool learnedSince = std::any_of(learned_.begin(), learned_.end(),
                                          [&](const auto& l) { return l.first >= ticket; });
    const bool sameWords = !meaningsFor_.owner_before(words_) && !words_.owner_before(meaningsFor_);
    meaningsFor_.reset();
    DropLearned();
    if (error) {
        trouble_ = error;  // told at each search until a read goes through
        return;
    }
    // The file may have moved under them: a meaning the words lack, or the other way round
    // (read null), or a commit since. Nothing half matched is shown: every word is read again.
    if (!read || !sameWords || learnedSince || !WordsAsTheFileHolds()) return ReadAllInBackground();
    trouble_ = {};
    if (words_.use_count() == 1)  // held by nobody: every holder is on this thread
        const_cast<WordIndex*>(words_.get())->TakeMeaningsInPlace(std::move(*read));
    else
        words_ = words_->WithMeanings(std::move(*read));
}

void Dictionary::TakeInLanded() {
    Reloader::Read read = reloader_->Take();
    if (read.ticket == 0) return;
    if (read.meaningsAlone)
        return TakeInMeanings(std::move(read.meanings), read.error, read.ticket);
    if (read.ticket == ticket_) ticket_ = 0;  // else a newer one is on its way
    if (!read.words) {
        trouble_ = read.error;  // told at each search until a read goes through
        return;
    }
    trouble_ = {};
    // What was learned before it was asked for, it holds; what was learned since is made
    // again on its words (a row it holds already is replaced).
    const qint64 readMax = read.words->MaxId();
    DropChanges();
    for (const auto& [ticket, change] : learned_) {
        if (ticket < read.ticket) continue;
        if (change.insert && change.id <= readMax) changes_.push_back({false, change.id, {}, {}});
        changes_.push_back(change);
    }
    learned_.erase(std::remove_if(learned_.begin(), learned_.end(),
                                  [&](const auto& l) { return l.first < read.ticket || !ticket_; }),
                   learned_.end());
    if (learned_.empty()) DropLearned();  // the room of an import's rows goes back too
    if (!words_ || !changes_.empty() || !read.words->SameRows(*words_))
        words_ = std::move(read.words);
}

void Dictionary::TakeInRow(qint64 id, bool found, QByteArrayView stored,
                           QByteArrayView storedMeaning, std::size_t listedAt) {
    if (!words_) return;
    ApplyChanges();  // the row's place must be looked up in the words with our changes made
    const std::size_t row =
        listedAt < words_->size() && words_->IdAt(listedAt) == id ? listedAt : words_->RowOf(id);
    const bool listed = row < words_->size();
    auto same = [&] {
        return words_->WordAt(row) == TrimSpaces(stored) &&
               (!words_->HasMeanings() || words_->FoldedMeaningAt(row) == FoldKey(storedMeaning));
    };
    if (listed == found && (!found || same())) return;
    if (listed) Learn({false, id, {}, {}});
    if (found)
        Learn({true, id, stored.toByteArray(),
               meaningsWanted_ ? storedMeaning.toByteArray() : QByteArray()});
    // What else changed with it is found by reading every word again.
    ReadAllInBackground();
}

void Dictionary::ApplyChanges() {
    LetMeaningsGo();  // a change learned while meanings are not searched carries none
    if (changes_.empty()) return;
    if (!words_) {
        DropChanges();  // read whole at the next search
        return;
    }
    const bool allAdded =
        std::all_of(changes_.begin(), changes_.end(), [](const Change& c) { return c.insert; });
    qsizetype addedBytes = 0;
    for (const Change& c : changes_)
        if (c.insert) addedBytes += c.word.size();
    if (!words_->Holds(addedBytes, changes_.size())) {
        // Past what the words in memory can hold: the next search reads the file whole, and
        // says why it cannot.
        words_.reset();
        DropChanges();
        return;
    }
    if (allAdded && changes_.size() > kMostPatchedOneByOne) {
        WordIndex::Builder added(changes_.size());
        for (const Change& c : changes_) {
            added.Add(c.id, c.word);
            if (words_->HasMeanings()) added.AddMeaning(c.id, c.meaning);
        }
        words_ = words_->WithAdded(*added.Finish());
    } else {
        for (const Change& change : changes_) Patch(change);
    }
    DropChanges();
}

void Dictionary::Patch(const Change& change) {
    if (words_.use_count() == 1) {
        // Made by us as a WordIndex, and held by nobody: every holder is on this thread.
        auto* own = const_cast<WordIndex*>(words_.get());
        change.insert ? own->InsertInPlace(change.id, change.word, change.meaning)
                      : own->RemoveInPlace(change.id);
    } else {
        words_ = change.insert ? words_->WithInserted(change.id, change.word, change.meaning)
                               : words_->WithRemoved(change.id);
    }
}

DbError Dictionary::ReadyToWrite(const QString& refused) {
    // Long work of ours is on the file: it alone writes until it ends.
    if (Held())
        return {SQLITE_BUSY, QStringLiteral("Tivor is still working on the dictionary"), {}};
    if (DbError e = NoticeFileChange(true)) return e;
    return WritableAsShown(refused);
}

DbError Dictionary::WritableAsShown(const QString& refused) {
    switch (state_) {
        case FileState::kReplaced:
        case FileState::kRewritten: {
            // Noticed now or by an earlier look: the user has not been told yet.
            const FileState was = std::exchange(state_, FileState::kOpen);
            return ChangedElsewhere(RefusalFor(was, path_, refused));
        }
        case FileState::kReadOnly: {
            // SQLite opens a write-protected file read-only and keeps it so; once the user
            // has made it writable again, only a new connection can write.
            DbError e;
            std::unique_ptr<Connection> fresh = Connection::Open(path_, &e);
            if (!fresh) return e;
            c_ = std::move(fresh);
            state_ = FileState::kOpen;
            break;
        }
        case FileState::kOpen:
        case FileState::kRemoved:
            break;
    }
    // SQLite keeps writing through its open handle when the file has been made read-only
    // since; the user's choice is honoured at the next write.
    if (!QFileInfo(path_).isWritable()) {
        state_ = FileState::kReadOnly;  // the handle may be read-only once writing is allowed
        return {SQLITE_READONLY, QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)), {}};
    }
    return {};
}

DbError Dictionary::Write(Statement& statement, qint64* changes, qint64* returnedId) {
    Reloader::Pause pause(*reloader_);  // its read lock would hold up our commit
    ResetOnExit resetStatement(statement);
    if (DbError e = c_->Begin()) return e;
    DbError e;
    bool returned = false;
    while (!e && statement.Step(&e)) {
        if (returnedId && !returned && !statement.IsNull(0)) {
            *returnedId = statement.Int64(0);
            returned = true;
        }
    }
    if (!e && returnedId && !returned)
        e = {SQLITE_MISMATCH, QStringLiteral("the database gave the new word no Id"), {}};
    if (!e) *changes = sqlite3_changes64(c_->db);
    if (!e) e = c_->Commit();
    if (e) {
        // A failed COMMIT may leave the transaction open; roll it back so nothing is half done.
        if (c_->InTransaction()) (void)c_->rollback.Run();
        if (e.code == SQLITE_READONLY) state_ = FileState::kReadOnly;
        // A rollback writes back what a large transaction spilled: our own hand again.
        if (c_->StillAt(path_)) known_ = StampOf(path_);
        return e;
    }
    known_ = StampOf(path_);  // changed by our hand
    return {};
}

void Dictionary::AfterOwnWrite() {
    known_ = StampOf(path_);  // changed by our hand
    // Its triggers or REPLACE may have changed other rows: the words are read back.
    if (c_->hasOwnRules && words_) {
        ApplyChanges();
        if (Reload()) ReadAllInBackground();
    }
}

DbError Dictionary::Insert(const QString& word, const QString& meaning, qint64* newId) {
    if (DbError e = ReadyToWrite(QStringLiteral("\"%1\" was not saved").arg(word)))
        return Explained(e);
    const QByteArray wordUtf8 = word.toUtf8();
    const QByteArray meaningUtf8 = meaning.toUtf8();
    DbError e = c_->insert.Bind(1, QByteArrayView(wordUtf8));
    if (!e) e = c_->insert.Bind(2, QByteArrayView(meaningUtf8));
    qint64 id = 0, changes = 0;
    if (!e) e = Write(c_->insert, &changes, &id);
    if (e) return Explained(e);
    if (newId) *newId = id;
    Learn({true, id, wordUtf8, meaningsWanted_ ? meaningUtf8 : QByteArray()});
    AfterOwnWrite();
    return {};
}

DbError Dictionary::Delete(const Entry& shown) {
    if (DbError e = ReadyToWrite(QStringLiteral("\"%1\" was not deleted").arg(shown.word)))
        return Explained(e);
    Statement& remove = c_->remove;
    DbError e = remove.Bind(1, shown.id);
    if (!e) e = shown.storedWord.isNull() ? remove.BindNull(2) : remove.Bind(2, shown.storedWord);
    if (!e)
        e = shown.storedMeaning.isNull() ? remove.BindNull(3) : remove.Bind(3, shown.storedMeaning);
    qint64 changes = 0;
    if (!e) e = Write(remove, &changes);
    if (e) return Explained(e);
    if (changes == 0) {
        // The row as it is now is taken in; if it cannot be read, the background read finds it.
        Entry now;
        if (ReadEntry(shown.id, &now)) ReadAllInBackground();
        return ChangedElsewhere(
            QStringLiteral("Another program changed or removed \"%1\" since Tivor showed it, "
                           "so nothing was deleted. The list now shows the words as the file "
                           "holds them.")
                .arg(shown.word));
    }
    Learn({false, shown.id, {}, {}});
    AfterOwnWrite();
    return {};
}

DbError Dictionary::ReadEntry(qint64 id, Entry* entry, std::size_t listedAt) {
    *entry = Entry();
    entry->id = id;
    if (DbError e = NoticeFileChange(true)) return Explained(e);
    // What the editor shows next comes from the file now there.
    if (state_ == FileState::kReplaced || state_ == FileState::kRewritten)
        state_ = FileState::kOpen;
    Statement& select = c_->entry;
    ResetOnExit reset(select);
    DbError e = select.Bind(1, id);
    if (!e && select.Step(&e)) {
        // Null for NULL: a QByteArray made from no data is null, one from empty text is not.
        auto stored = [&](int column) {
            return select.IsNull(column)
                       ? QByteArray()
                       : QByteArray(select.Bytes(column).data(), select.Bytes(column).size());
        };
        *entry = FoundEntry(id, stored(0), stored(1));
    }
    if (e) return Explained(e);
    TakeInRow(id, entry->found, entry->storedWord, entry->storedMeaning, listedAt);
    return {};
}

DbError Dictionary::Exact() {
    qint64 version = 0;
    if (DbError e = ReadVersion(&version)) return e;
    TakeInLanded();
    ApplyChanges();
    if (words_ && !ticket_ && !trouble_ && version == seenVersion_) return {};
    return Reload();
}

DbError Dictionary::ForEachEntry(const EntryVisitor& visit) {
    if (DbError e = NoticeFileChange(true)) return Explained(e);
    // One snapshot for the whole walk: other programs' commits wait until it ends.
    if (DbError e = c_->beginRead.Run()) return Explained(e);
    DbError e = Exact();
    if (!e) e = WalkInListingOrder(c_->db, *words_, QFileInfo(path_).size(), visit);
    if (c_->InTransaction()) (void)c_->rollback.Run();  // read only: nothing to keep
    return Explained(e);
}

DbError Dictionary::FileForReading(QString* file) {
    if (DbError e = NoticeFileChange(true)) return Explained(e);
    *file = c_->file;
    return {};
}

DbError Dictionary::FileForWork(QString* file) {
    if (DbError e = ReadyToWrite(QStringLiteral("nothing was imported"))) return Explained(e);
    *file = c_->file;
    return {};
}

void Dictionary::SearchMeanings(bool on) {
    if (on == meaningsWanted_) return;
    meaningsWanted_ = on;
    LetMeaningsGo();
    // A read asked for before cannot bring what is wanted now: one that begins now can.
    const bool reading = ticket_ != 0;
    reloader_->Cancel();
    ticket_ = 0;
    DropLearned();
    if (words_ && on && !reading)
        ReadMeaningsInBackground();
    else if (words_ && (reading || on))
        ReadAllInBackground();
}

void Dictionary::LetMeaningsGo() {
    if (meaningsWanted_ || !words_ || !words_->HasMeanings()) return;
    if (words_.use_count() == 1)
        const_cast<WordIndex*>(words_.get())->DropMeanings();
    else
        words_ = words_->WithoutMeanings();
    ReturnFreedMemory();
}

void Dictionary::FitGrams() {
    grams_.TakeIn();
    if (!grams_.Busy() && MeaningsReady()) grams_.Make(words_);
}

void Dictionary::FitMeanings() {
    ApplyChanges();  // lets them go when not wanted
    if (meaningsWanted_ && words_ && !words_->HasMeanings() && !ticket_ && !trouble_)
        ReadMeaningsInBackground();
}

DbError Dictionary::ReadAddedWithMeanings(qint64 past, qint64 limit, std::vector<Change>* added) {
    Statement rows;
    DbError e = rows.Prepare(c_->db,
                             "SELECT Id, Istilah, IstilahDesc FROM EngToMalay WHERE Id > ? "
                             "ORDER BY Id LIMIT ?");
    if (!e) e = rows.Bind(1, past);
    if (!e) e = rows.Bind(2, limit);
    while (!e && rows.Step(&e))
        added->push_back(
            {true, rows.Int64(0), rows.Bytes(1).toByteArray(), rows.Bytes(2).toByteArray()});
    rows.Reset();
    return e;
}

namespace {

// Whether the file's header says it is kept in write-ahead-log mode, for which SQLite writes
// two files beside it even to read it.
bool InWalMode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header[18] == 2;
}

// The plain cause of a failure on the file at path: what stood in the way, and where.
DbError ExplainedAt(const QString& path, DbError e) {
    if (!e || !e.cause.isEmpty()) return e;
    const QFileInfo file(path);
    const QString where = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    if (!file.exists())
        e.cause = QStringLiteral("The dictionary was removed or moved: there is no file at %1.")
                      .arg(where);
    else if (e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED)
        e.cause = QStringLiteral("Another program is using %1. Try again when it has finished.")
                      .arg(where);
    else if (!file.isWritable())
        e.cause = QStringLiteral("%1 is read-only.").arg(where);
    else if (!QFileInfo(folder).isWritable() && InWalMode(path))
        e.cause = QStringLiteral(
                      "The folder %1 is read-only, and the dictionary is kept in write-ahead-log "
                      "mode, for which SQLite writes two files beside it (%2-wal, %2-shm) even to "
                      "read it. Allow writing in the folder, or move the dictionary to one that "
                      "allows it.")
                      .arg(folder, file.fileName());
    else if (!QFileInfo(folder).isWritable())
        e.cause = QStringLiteral(
                      "The folder %1 is read-only: SQLite needs to write a journal file beside "
                      "the dictionary.")
                      .arg(folder);
    else if (e.code == SQLITE_NOTADB || e.code == SQLITE_CORRUPT)
        e.cause = QStringLiteral("%1 is damaged or is not a Tivor dictionary.").arg(where);
    else
        e.cause = QStringLiteral("The dictionary is %1.").arg(where);
    return e;
}

}  // namespace

DbError Dictionary::Explained(DbError e) const { return ExplainedAt(path_, std::move(e)); }

namespace {

// Entries of an older file keep their Ids, in the order given.
DbError InsertWithIds(sqlite3* db, const std::vector<NewEntry>& entries) {
    Statement insert;
    DbError e =
        insert.Prepare(db, "INSERT INTO EngToMalay(Id, Istilah, IstilahDesc) VALUES (?, ?, ?)");
    for (auto it = entries.begin(); !e && it != entries.end(); ++it) {
        e = it->hasId ? insert.Bind(1, it->id) : insert.BindNull(1);
        if (!e) e = insert.Bind(2, QByteArrayView(it->word));
        if (!e) e = insert.Bind(3, QByteArrayView(it->meaning));
        if (!e) e = insert.Run();
    }
    return e;
}

DbError Fill(sqlite3* db, const std::vector<NewEntry>& entries) {
    if (DbError e = Exec(db, "BEGIN")) return e;
    // The word index is made after the rows: one sort, where adding each row to it would
    // land at a random place of the index for a file in no order (10 s a million rows).
    const QByteArray schema(kSchemaStatements);
    const qsizetype index = schema.indexOf("CREATE INDEX");
    DbError e = Exec(db, schema.left(index).constData());
    BulkCache cache(db);
    const bool anyId = std::any_of(entries.begin(), entries.end(),
                                   [](const NewEntry& entry) { return entry.hasId; });
    bool cancelled = false;
    if (!e)
        e = anyId ? InsertWithIds(db, entries)
                  : InsertRows(db, false, entries, {}, &cancelled, nullptr);
    if (!e) {
        IndexSort sort(db);
        e = sort.Explained(Exec(db, schema.sliced(index).constData()));
    }
    if (!e) e = Exec(db, "COMMIT");
    return e;
}

}  // namespace

DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries) {
    if (QFile::exists(path)) return {SQLITE_CANTOPEN, QStringLiteral("file already exists"), {}};
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbError e = rc == SQLITE_OK ? Fill(db, entries) : LastError(db);
    sqlite3_close_v2(db);
    return e;
}

}  // namespace tivor::store
