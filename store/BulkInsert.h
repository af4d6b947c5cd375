// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

struct sqlite3;

namespace tivor::store {

struct Connection;
struct NewEntry;

// While it lives, SQLite may keep up to 256 MiB of the file's pages: a whole-dictionary
// read in listing order, or a bulk insert into the word index, touches every page in an
// order of its own, and the default cache would read most of them again and again.
class BulkCache {
public:
    explicit BulkCache(sqlite3* db);
    ~BulkCache();
    BulkCache(const BulkCache&) = delete;
    BulkCache& operator=(const BulkCache&) = delete;

private:
    sqlite3* db_;
    qint64 old_ = -2000;
};

// Told how many entries are written so far; returning false cancels. It runs inside the
// transaction: it must not run an event loop.
using InsertProgress = std::function<bool(std::size_t done)>;

// Adds all entries, each with a new Id, in one transaction on the connection: all or nothing.
// A cancel adds nothing and sets *cancelled. ids, when given, receives the Ids the rows got.
// The caller has checked that the file is the one meant.
DbError InsertAllEntries(Connection& c, const std::vector<NewEntry>& entries,
                         const InsertProgress& progress, bool* cancelled, std::vector<qint64>* ids);

// The same over a connection of its own to the file, for a thread other than the one that
// owns the dictionary's connection: the dictionary takes the rows in as another program's.
DbError InsertAllEntriesInto(const QString& file, const std::vector<NewEntry>& entries,
                             const InsertProgress& progress, bool* cancelled,
                             std::vector<qint64>* ids);

}  // namespace tivor::store
