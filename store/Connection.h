// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "Statement.h"

#include <QString>

#include <memory>

struct sqlite3;

namespace tivor::store {

// How long a command (Save, Delete, a row's entry) waits for another program's lock
// before it reports the file as busy. Searches never wait. Tests shorten it.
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
    static std::unique_ptr<Connection> Open(const QString& path, DbError* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // True when the file at the path is no longer the one this connection has open
    // (deleted, renamed or replaced): writing to it would write to a file nobody can find.
    bool FileMoved() const;
    bool InTransaction() const;
    // Whether a lock held by another program is waited for (LockWait()) or refused at once.
    void WaitForLocks(bool wait);

    sqlite3* db = nullptr;
    // The file has triggers or unique indexes: a write of ours may change other rows too.
    bool hasOwnRules = false;
    Statement begin, beginRead, commit, rollback, version, load, insert, remove, entry, addedSince;

private:
    Connection() = default;
    DbError Prepare();
    DbError CheckIdColumn();
    DbError ReadOwnRules();
};

extern const char* const kLoadWordsStatement;
extern const char* const kInsertStatement;
extern const char* const kSchemaStatements;

}  // namespace tivor::store
