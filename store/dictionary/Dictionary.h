// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "Entries.h"
#include "FileLife.h"
#include "FileStamp.h"
#include "GramMaker.h"
#include "Listing.h"
#include "Tidy.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tivor::store {

struct Connection;
class Reloader;
class Statement;

// One entry as the file holds it now; found is false when no row has that Id.
struct Entry {
    bool found = false;
    qint64 id = 0;
    QString word;     // trimmed of surrounding spaces, as listed
    QString meaning;  // likewise
    // Exactly as stored (null for NULL): what Delete checks the row still holds.
    QByteArray storedWord, storedMeaning;
};

// The entry a caller stored itself, as it stored it (for Delete).
Entry StoredEntry(qint64 id, const QString& word, const QString& meaning);

// The one connection to the dictionary file and every statement sent over it.
//
// Searches run over the words held in memory. Other programs' writes come in by one path,
// CatchUp, which every search runs first and the window runs now and then, and which never
// waits for a lock: when SQLite's data_version shows another commit, the rows past the
// highest Id known (AUTOINCREMENT gives every new row a higher one) are read at once, and
// every word is read again in the background (Reloader) for what no Id can tell: words
// changed in place, rows removed. That read is taken in only if it began after everything
// known since it was asked for. Our own writes pause it, so that it never holds up a commit.
class Dictionary {
public:
    // Opens an existing dictionary read-write; never creates one. Fails when the file
    // is missing, is not an SQLite database, or lacks the EngToMalay table's columns.
    // readLanded is called on the background thread whenever a read of every word has
    // ended: the caller then runs CatchUp on its own thread.
    static std::unique_ptr<Dictionary> OpenDictionary(const QString& path, DbError* error,
                                                      std::function<void()> readLanded = {});
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Words containing the term (case and accents ignored), in listing order, after CatchUp.
    // When the file cannot be read, out still lists the words as last read and the error
    // says why.
    DbError Search(const QString& term, Listing* out);
    // Takes in what other programs wrote since we last looked, without waiting for their
    // locks (except at the first read, when there are no words to show yet).
    DbError CatchUp();
    // Each write is one committed transaction: when it returns without error the word is
    // on disk; when it fails the file is as it was. A write is refused (ChangedElsewhere)
    // when another file has taken this one's place: nothing meant for it goes to the other.
    DbError Insert(const QString& word, const QString& meaning, qint64* newId = nullptr);
    // Removes the entry the user was shown, only while its row still holds that word and
    // meaning; otherwise removes nothing and is refused, with the row as it is now taken in.
    DbError Delete(const Entry& shown);
    // Word and meaning of one Id read together from the file; a row that the words in
    // memory show otherwise is taken in. listedAt, when known, is the row of the words where
    // a listing showed it, which spares looking for it.
    DbError ReadEntry(qint64 id, Entry* entry, std::size_t listedAt = SIZE_MAX);
    // Every entry in listing order, word and meaning exactly as stored (UTF-8), read after
    // other programs' writes. Stops early, without error, when visit returns false. visit
    // runs inside a read transaction: it must not run an event loop.
    using EntryVisitor = store::EntryVisitor;
    DbError ForEachEntry(const EntryVisitor& visit);
    // The file for reading on a connection of its own (an export on another thread): the
    // one at the path, taken in first when another has taken this one's place.
    DbError FileForReading(QString* file);
    // The file for long work on a connection of its own (an import on another thread), once
    // it is known to be the one read and writable; what that work writes comes in as another
    // program's writes do.
    DbError FileForWork(QString* file);
    // Whether a background read of every word is wanted and not yet taken in.
    bool Reading() const { return ticket_ != 0; }
    // How many background reads have ended so far.
    std::uint64_t ReadsEnded() const;
    // True while the listing was made from the words as they are now known, and searched
    // the meanings exactly when a search would now.
    bool IsCurrent(const Listing& listing) const {
        return listing.index == words_ && changes_.empty() && listing.meanings == MeaningsReady();
    }
    const QString& Path() const { return path_; }
    // For the first read of every word only: once every word is read and while they are put in
    // order, early is told the first rows in listing order and the count of all, on this
    // thread, so that a window can paint them meanwhile (no transaction is open then). It
    // must not call back into the dictionary.
    void ShowFirstRowsEarly(WordIndex::FirstRowsShown early) { early_ = std::move(early); }

    // ---- Undo, Redo and Update Word (DictionaryEdit.cpp) ----
    // The window keeps what each of its writes did, as the rows before and after it, and
    // hands them back to undo or redo it: the store keeps no history of its own.

    // One row exactly as stored: word and meaning as UTF-8, null (QByteArray()) for NULL.
    struct Row {
        qint64 id = 0;
        QByteArray word;
        QByteArray meaning;
    };
    // Turns the rows `from` into `to`, matched by Id, in one committed transaction: a row in
    // both is rewritten in place (only its values that differ: one left alone keeps its type
    // and bytes), one only in `from` removed, one only in `to` put back under its own Id.
    // Only while every row of `from` still holds exactly its word and meaning, and no row
    // has the Id of one only in `to`; otherwise writes nothing and is refused
    // (ChangedElsewhere: which word stood in the way, and `refused`, what did not happen),
    // with that row taken in as the file holds it now.
    DbError ChangeRows(const std::vector<Row>& from, const std::vector<Row>& to,
                       const QString& refused);
    // Adds the row's word and meaning exactly as in `row` under an Id the database gives
    // (told in *newId): for a word to come back whose own Id another program has taken.
    DbError PutBackUnderNewId(const Row& row, qint64* newId);
    // How many times another file has been taken in at the path: rows remembered from
    // before belong to a file that is no longer there.
    std::uint64_t FilesTakenIn() const { return filesTakenIn_; }

    // ---- Long work on another thread (DictionaryWork.cpp) ----
    // Long work on a connection of its own: the file it works on, and a hold that, until it
    // goes, keeps the background read's locks off the file and keeps any other file from
    // being taken in at the path (WorkHold). The work's commits go to that file alone
    // (Connection::OpenForWork); meanwhile CatchUp takes nothing in. write: the work writes,
    // so the file must first be the one read and writable (else refused, as a write is).
    struct Work {
        WorkFile file;
        std::shared_ptr<WorkHold> hold;
    };
    DbError BeginWork(bool write, const QString& refused, Work* work);
    // Before the writing step of work begun without write (an import that compared first):
    // the file must still be the one the work began on, and writable.
    DbError ReadyForWorkWrite(const Work& work, const QString& refused);
    // The end of long work: its hold goes. wrote: it wrote on the file and was not refused for
    // another program's change, so that the file's bytes as they are now are its (a rollback
    // writes back what a large transaction spilled), not a copy put over it. told: it was
    // refused for such a change and the user told so: the file there now is taken in at
    // once, and no write is refused again for it.
    void EndWork(Work* work, bool wrote, bool told = false);
    // Whether a WorkHold is out.
    bool Held() const { return *holds_ > 0; }
    // Rows our own work added on its connection, taken in as our own writes are: nothing
    // waits for a read of the file to list them.
    void TakeInAdded(const std::vector<NewEntry>& entries, const std::vector<qint64>& ids);
    // ChangeRows for so many rows that the window must not wait: run runs what it is given
    // on another thread and returns once it has ended (the window paints meanwhile). The
    // statements go over a connection of the work's own, under a WorkHold.
    using RunElsewhere = std::function<void(const std::function<void()>& work)>;
    DbError ChangeRowsElsewhere(const std::vector<Row>& from, const std::vector<Row>& to,
                                const QString& refused, const RunElsewhere& run);

private:
    // Every word of the file on c (a work's connection, on its thread), sized like the words
    // known; null when the read fails.
    static std::shared_ptr<const WordIndex> ReadWords(Connection& c, std::size_t rows,
                                                      qsizetype bytes);
    // Words read whole elsewhere, as the file holds them, in place of those known.
    void TakeInWords(std::shared_ptr<const WordIndex> read);

public:
    // ---- end of long work ----

private:
    // The statements of ChangeRows, inside its transaction on c: *stood is where one found the
    // row otherwise than it expects (nullptr when all went through), *taken that it was the Id.
    static DbError ChangeRowsInTransaction(Connection& c, const std::vector<Row>& from,
                                           const std::vector<Row>& to, const Row** stood,
                                           bool* taken);
    // The refusal when `stood` was found otherwise than Undo, Redo or Update Word expect,
    // with that row taken in as the file holds it now.
    DbError RefusedAt(const Row& stood, bool taken, const QString& refused);
    // The words after ChangeRows: few rows are patched in, many are read again.
    void LearnChangedRows(const std::vector<Row>& from, const std::vector<Row>& to);
    QByteArray MeaningKept(const Row& row) const;
    std::uint64_t filesTakenIn_ = 0;
    // ---- end of Undo, Redo and Update Word ----

private:
    Dictionary(const QString& path, std::unique_ptr<Connection> connection,
               std::function<void()> readLanded);
    DbError ReadVersion(qint64* version);
    // Every word as the file holds it now, on our own connection.
    DbError Reload();
    // The words as the file holds them now, for what must be whole (export, an import's count).
    DbError Exact();
    bool FileReplaced() const;
    // The last background read failed and none is out, nor long work: a key reads again,
    // which tells what still stands in the way.
    bool ReadAgainAtKey() const { return trouble_ && !ticket_ && words_ && !Held(); }
    // The file at the path is the one open and its bytes are not those of known_: whether
    // they changed without a commit SQLite tells of (a copy in place), so that its cached
    // pages cannot be trusted.
    bool RewrittenInPlace();
    // Another file, or this one rewritten in place, is taken in: opened afresh and read
    // whole, unless a WorkHold is out; wait: for locks. Nothing when neither happened.
    DbError NoticeFileChange(bool wait);
    // Another file (or none) is at the path, or this one was rewritten (why): it is opened
    // afresh and read whole; wait: for locks.
    DbError TakeInNewFile(bool wait, FileState why);
    // Rows past the highest Id known, at most `most` of them (all when negative), in one
    // read; *all says whether there were no more, *version is data_version and *stamp the
    // file as that read found them.
    DbError ReadAdded(qint64 most, bool* all, qint64* version = nullptr,
                      FileStamp* stamp = nullptr);
    void TakeInLanded();
    // A read of the meanings alone landed: taken in only while the words it was asked for are
    // still the file's; otherwise every word is read again with them.
    void TakeInMeanings(std::shared_ptr<WordIndex::LaidOut> read, const DbError& error,
                        std::uint64_t ticket);
    // One row as the file holds it (found or not), where the words show it otherwise.
    void TakeInRow(qint64 id, bool found, QByteArrayView stored, QByteArrayView storedMeaning,
                   std::size_t listedAt);
    void ReadAllInBackground();
    // The meanings asked for: when the words held are the file's as it is now, only the
    // meanings are read (for a copy of those words), else every word with them.
    void ReadMeaningsInBackground();
    // Whether the words held are exactly the file's now: no change of ours still to make, no
    // background read out or failed, and no other program's commit since they were read.
    bool WordsAsTheFileHolds();
    struct Change {
        bool insert;
        qint64 id;
        QByteArray word;
        QByteArray meaning;  // as stored; kept only while meanings are searched
    };
    // A change the words must show: made at the next CatchUp, and on a read still to land.
    void Learn(Change change);
    void ApplyChanges();
    void DropChanges();  // made, or no longer wanted
    void DropLearned();
    void Patch(const Change& change);
    // Before a write: the file must still be the one read, there and writable.
    DbError ReadyToWrite(const QString& refused);
    // The part of it that asks the file's state: a change not yet told refuses the write.
    DbError WritableAsShown(const QString& refused);
    // Runs a bound statement in its own transaction; tells how many rows it changed and the
    // Id it returned, if any.
    DbError Write(Statement& statement, qint64* changes, qint64* returnedId = nullptr);
    // After a write of ours: a file with rules of its own may have changed other rows too;
    // and the file's bytes changed by our hand.
    void AfterOwnWrite();
    // Adds to a refusal what stood in the way, naming the file.
    DbError Explained(DbError e) const;

    QString path_;                   // the dictionary's path, as the window opened it
    std::unique_ptr<Connection> c_;  // our connection, to the file it has open
    // The words as the file held them when last read; null before the first read and after
    // another file took this one's place. Touched on this thread only (by us and the listings
    // we hand out), so its use count is exact: a change is made in place when none holds it.
    std::shared_ptr<const WordIndex> words_;
    std::vector<Change> changes_;  // still to be made to words_ (our writes, rows read one by one)
    std::uint64_t ticket_ = 0;     // the newest background read asked for and not in (0: none)
    // Each change learned while a background read was out, with the ticket then newest: a
    // read that lands is given again what was learned after it was asked for.
    std::vector<std::pair<std::uint64_t, Change>> learned_;
    qint64 seenVersion_ = 0;  // our connection's data_version when we last looked
    // The file as it was then, or after our last write: bytes that changed while data_version
    // did not were rewritten in place, and SQLite's cached pages no longer tell what it holds.
    FileStamp known_;
    DbError trouble_;        // why the last background read failed (told at each search)
    bool firstRead_ = true;  // no read has gone through yet: only that one waits for locks
    WordIndex::FirstRowsShown early_;     // for the first read of every word, if it is wanted
    FileState state_ = FileState::kOpen;  // where the file stands for our next write
    // How many WorkHolds are out: while any is, no other file is taken in.
    std::shared_ptr<std::atomic<int>> holds_ = std::make_shared<std::atomic<int>>(0);

    // Search Meanings Too.
public:
    // On: searches look in every meaning too, which the words then hold, folded. Turning it
    // on reads the meanings in the background, on all cores; until they are in, searches
    // look in the words alone, and a look after they landed finds the listing not current.
    // Off: searches look in the words alone, and the meanings are let go.
    void SearchMeanings(bool on);
    bool SearchingMeanings() const { return meaningsWanted_; }
    // Whether searches look in the meanings now: on, and the meanings read.
    bool MeaningsReady() const { return meaningsWanted_ && words_ && words_->HasMeanings(); }
    // Whether every block of the meanings has its grams (then a rare term is looked up in
    // them rather than scanned).
    bool GramsReady() const { return MeaningsReady() && words_->BlocksWithoutGrams().empty(); }

private:
    // The words hold meanings exactly while they are searched: let go when off, asked for
    // when on and not held (unless the last read failed: a key asks again).
    void FitMeanings();
    void LetMeaningsGo();  // when not searched
    // Rows added (by Id) read with their meanings, when those are searched.
    DbError ReadAddedWithMeanings(qint64 past, qint64 limit, std::vector<Change>* added);
    // Takes in the grams made, and starts making those the meanings lack.
    void FitGrams();
    // meaningsWanted_: Search Meanings Too is on. grams_ makes the meanings' grams.
    bool meaningsWanted_ = false;
    GramMaker grams_;
    // The words a read of the meanings alone was asked for (while it is out): it is taken in
    // only on these words.
    std::weak_ptr<const WordIndex> meaningsFor_;

    std::function<void()> readLanded_;
    Tidy tidy_;  // lets go of what a read of every word left over
    // Last, and stopped first: its thread ends before the rest goes, though a WorkHold may
    // keep the object.
    std::shared_ptr<Reloader> reloader_;
};

// Creates a new dictionary file with the table, its listing index and these entries
// (word, meaning), in one transaction. Fails when the file already exists. New words get
// Ids after the highest one given.
DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries = {});

}  // namespace tivor::store
