// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tivor::store {

DbError LastError(sqlite3* db);
// Runs SQL text that returns no rows (several statements may follow one another).
DbError Exec(sqlite3* db, const char* sql);
// A setting of the connection (PRAGMA name), or nothing when it cannot be read; and a setting
// made, which cannot fail in a way that matters: at worst the setting stays as it was.
std::optional<long long> ReadPragma(sqlite3* db, const char* name);
void SetPragma(sqlite3* db, const char* name, long long value);

// One prepared statement, reset after each use so it holds no lock between calls.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    DbError Prepare(sqlite3* db, const char* sql);

    // Binds are 1-based, as in SQLite. Text is bound as UTF-8 with its exact length,
    // so NUL characters and any other code points are stored as given.
    DbError Bind(int index, QByteArrayView utf8);
    // The same without a copy, for bulk work: the text must stay as it is until the
    // statement is finalized or that parameter is bound again.
    DbError BindKept(int index, QByteArrayView utf8);
    DbError Bind(int index, qint64 value);
    DbError BindNull(int index);

    // Returns true while a row is available; at the end, *error tells an error from the
    // last row (it is left as it was when all rows were read).
    bool Step(DbError* error);
    // Runs a statement that returns no rows.
    DbError Run();
    void Reset();

    qint64 Int64(int column) const;
    bool IsNull(int column) const;
    QByteArrayView Bytes(int column) const;  // empty for NULL

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope ends, whatever path leaves it.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& s) : s_(s) {}
    ~ResetOnExit() { s_.Reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& s_;
};

}  // namespace tivor::store
