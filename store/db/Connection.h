// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "FileStamp.h"
#include "Statement.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace tivor::store {

// How long a command (Save, Delete, a row's entry) waits for another program's lock
// before it reports the file as busy. Tests shorten it. A search waits a few milliseconds at
// most: enough for another reader's passing lock (on Windows, taking a read lock briefly
// excludes other readers), never for a writer.
void SetLockWait(int milliseconds);
int LockWait();

// How much text one pass of a walk through the whole dictionary keeps in memory (96 MiB);
// a larger dictionary is read in several passes. Tests shrink it.
void SetPassBytes(qint64 bytes);
qint64 PassBytes();

// One open connection to a dictionary file with its statements prepared.
struct Connection {
    // Opens an existing file read-write, never creating it, and checks that it holds the
    // EngToMalay table with its three columns and an Id the database assigns and never
    // reuses (INTEGER PRIMARY KEY AUTOINCREMENT).
    // wait: whether the checks wait for another program's lock, as a command does.
    static std::unique_ptr<Connection> Open(const QString& path, DbError* error, bool wait = true);
    // The same for long work: refused (DbError::kChangedElsewhere) when another file than
    // work.file is at the path by now; its commits go only onto work.file.
    static std::unique_ptr<Connection> OpenForWork(const WorkFile& work, DbError* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False when the file at the path is no longer the one this connection has open (deleted,
    // renamed or replaced, or a link at the path now leads elsewhere): writing to it would
    // write to a file nobody can find.
    bool StillAt(const QString& path) const;
    // The same, told by what the file system says of the path now (StampOf): one look.
    bool StillAt(const QString& path, const FileStamp& now) const;
    bool InTransaction() const;
    // A write transaction (BEGIN IMMEDIATE), with the file noted as it is once it is ours.
    DbError Begin();
    // Commits only onto the file this connection was opened for, as it was at Begin: when
    // another file is at the path by now (renamed over, removed, a link turned elsewhere), or
    // a program that takes no lock has rewritten the bytes in place, it rolls back instead,
    // so that nothing meant for one file lands in another and no journal of ours is left
    // beside the file there now, and says why (DbError::kChangedElsewhere).
    DbError Commit();
    // Why a commit now would land elsewhere than meant (another file at the path, or the
    // bytes rewritten in place since Begin); empty when it would not. A statement of the
    // transaction that failed may have failed for that: pages read from two files.
    QString WhyNotCommit() const;
    // The failure e of a write transaction, as the file's change explains it when it does.
    DbError Explained(DbError e) const;
    // Whether a lock held by another program is waited for (LockWait()) or only for a moment.
    void WaitForLocks(bool wait);

    sqlite3* db = nullptr;
    QString file;      // the file open, as SQLite resolved its name, canonical
    FileStamp opened;  // that file as it was when opened: Commit's writes go to it alone
    // The file has triggers or unique indexes: a write of ours may change other rows too.
    bool hasOwnRules = false;
    Statement begin, beginRead, commit, rollback, version, load, insert, remove, entry, addedSince;

private:
    Connection() = default;

    // While COMMIT waits for another program's lock: gives up once the file is no longer the
    // one meant, so that the commit cannot land after all on a file another has replaced.
    static int OnBusyAtCommit(void* self, int tries);
    int lockWaitMs_ = 0;      // as WaitForLocks last set it
    FileStamp begun_;         // the file when the write transaction began
    int spilledAtBegin_ = 0;  // pages our own cache had written out by then
    DbError Prepare();
    DbError CheckIdColumn();
    DbError ReadOwnRules();
};

extern const char* const kLoadWordsStatement;
extern const char* const kInsertStatement;
extern const char* const kSchemaStatements;

}  // namespace tivor::store
