// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "Listing.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tivor::store {

struct Connection;
class Reread;
class Statement;

// A word and its meaning to be stored, UTF-8; with hasId, under that Id (a file brought
// over from elsewhere keeps its Ids), otherwise under one the database assigns.
struct NewEntry {
    QByteArray word;
    QByteArray meaning;
    bool hasId = false;
    qint64 id = 0;
};

// One entry as the file holds it now; found is false when no row has that Id.
struct Entry {
    bool found = false;
    QString word;     // trimmed of surrounding spaces, as listed
    QString meaning;  // likewise
};

// The one connection to the dictionary file and every statement sent over it.
//
// Searches run over an in-memory copy of the words, patched after our own writes and
// brought up to date whenever another connection has committed to the file (SQLite's
// data_version), so each search shows what a fresh query of the file would show. When the
// commit can be seen to have only added rows (the table grew by just the rows past the
// highest Id known), those rows alone are read and every word is read again in the
// background, to catch what no count can tell (a word changed in place); otherwise every
// word is read again at once.
//
// State: index_ is the copy as last read or patched (null until the first read), pending_
// our committed writes still to be patched into it, writes_ how many writes we have
// committed, maxId_ the highest Id index_ has held since it was last read whole;
// loadedVersion_ is the file's data_version when index_ last matched it; stale_ says the
// copy may no longer match and must be read again before it is trusted; unverified_ that
// index_ holds rows taken in from another program's commit since the last whole read, and
// reread_ (when not null) is reading every word again to confirm them, started when
// loadedVersion_ was rereadVersion_ and writes_ was rereadWrites_; retired_ holds reads
// stopped before they ended, until they have; reopen_ says the
// connection must be replaced before the next write (it was opened read-only).
class Dictionary {
public:
    // Opens an existing dictionary read-write; never creates one. Fails when the file
    // is missing, is not an SQLite database, or lacks the EngToMalay table's columns.
    static std::unique_ptr<Dictionary> OpenDictionary(const QString& path, DbError* error);
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Words containing the term (case and accents ignored), in listing order. Never waits
    // for another program's lock once the words have been read: when the file cannot be
    // read, out still lists the words as last read and the error says why.
    DbError Search(const QString& term, Listing* out);
    // Each write is one committed transaction: when it returns without error the word is
    // on disk; when it fails the file is as it was.
    DbError Insert(const QString& word, const QString& meaning, qint64* newId = nullptr);
    DbError Delete(qint64 id);
    // Word and meaning of one Id read together, after taking in other programs' writes.
    DbError ReadEntry(qint64 id, Entry* entry);
    // Every entry in listing order, word and meaning exactly as stored (UTF-8), read after
    // other programs' writes. Stops early, without error, when visit returns false.
    using EntryVisitor = std::function<bool(QByteArrayView word, QByteArrayView meaning)>;
    DbError ForEachEntry(const EntryVisitor& visit);
    // Adds all entries, each with a new Id, in one transaction: all or nothing. progress is
    // told how many are written so far and may return false to cancel, which adds nothing
    // and sets *cancelled.
    using Progress = std::function<bool(std::size_t done)>;
    DbError InsertAll(const std::vector<NewEntry>& entries, const Progress& progress,
                      bool* cancelled);
    // How many of these words are in the dictionary already, compared as listed (without
    // surrounding spaces, letter case and accents heeded).
    DbError CountExisting(const std::vector<NewEntry>& entries, std::size_t* existing);
    // Called on the reading thread when a background read of every word has ended; the
    // caller then takes it in, on its own thread, with TakeInReread.
    void SetOnReread(std::function<void()> onReread) { onReread_ = std::move(onReread); }
    // Takes in a finished background read while it still tells the file's state (else
    // starts another); changed says whether it lists other words than were known, which a
    // listing made before then no longer shows.
    DbError TakeInReread(bool* changed);
    // Whether every word is being read again in the background, or has been and waits to
    // be taken in.
    bool Rereading() const { return reread_ != nullptr; }
    // True while the listing was made from the words as they are now known.
    bool IsCurrent(const Listing& listing) const {
        return listing.index == index_ && !stale_ && pending_.empty();
    }
    const QString& path() const { return path_; }

private:
    Dictionary(const QString& path, std::unique_ptr<Connection> connection);
    DbError ReadVersion(qint64* version);
    // exact: every word as the file holds it now, even what no count can tell.
    DbError Sync(bool exact = false);
    // Another program's commit taken in by the rows it added, when that is all it can be
    // seen to have done; taken says whether it was.
    DbError TakeInAdded(bool* taken);
    void StartReread();
    // Stops the background read and lets it end on its own.
    void Retire();
    // Our own writes, made to the words in memory at the next read: in place when no
    // listing refers to them any more (the window lets its rows go before it refills).
    void ApplyPending();
    // One change made to the words in memory: in place when they are ours alone, else on a
    // copy.
    struct Change {
        bool insert;
        qint64 id;
        QByteArray word;
    };
    void Patch(const Change& change);
    DbError Reload();
    // When the file was removed or replaced behind our back, or was read-only, opens the one
    // now at the path.
    DbError FollowFile();
    // Before a write: the file must still be there and writable.
    DbError ReadyToWrite();
    // Runs a bound statement in its own transaction; tells whether someone else wrote
    // to the file since our last read, and the Id the statement returned, if any.
    DbError Write(Statement& statement, bool* changedElsewhere, qint64* returnedId = nullptr);
    DbError WalkInListingOrder(const EntryVisitor& visit);
    // Adds to a refusal what stood in the way, naming the file.
    DbError Explained(DbError e) const;

    QString path_;
    std::unique_ptr<Connection> c_;
    std::shared_ptr<const WordIndex> index_;
    std::vector<Change> pending_;  // committed writes not yet in index_; empty while stale_
    std::uint64_t writes_ = 0;
    qint64 maxId_ = 0;
    qint64 loadedVersion_ = 0;
    bool stale_ = true;
    bool unverified_ = false;
    std::unique_ptr<Reread> reread_;
    std::vector<std::unique_ptr<Reread>> retired_;  // stopped, maybe still ending
    qint64 rereadVersion_ = 0;
    std::uint64_t rereadWrites_ = 0;
    std::function<void()> onReread_;
    bool reopen_ = false;
};

// Creates a new dictionary file with the table, its listing index and these entries
// (word, meaning), in one transaction. Fails when the file already exists. New words get
// Ids after the highest one given.
DbError CreateDictionary(const QString& path, const std::vector<NewEntry>& entries = {});

}  // namespace tivor::store
