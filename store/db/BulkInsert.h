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
struct WorkFile;

// Told how many entries are written so far; returning false cancels. It runs inside the
// transaction: it must not run an event loop.
using InsertProgress = std::function<bool(std::size_t done)>;

// Adds the entries, each with a new Id, inside the transaction the caller holds on db, in
// their order. ownRules: the file has triggers of its own, which may add rows in
// between. A cancel stops early and sets *cancelled; the caller rolls back. ids, when given,
// receives the Ids the rows got, in the entries' order.
DbError InsertRows(sqlite3* db, bool ownRules, const std::vector<NewEntry>& entries,
                   const InsertProgress& progress, bool* cancelled, std::vector<qint64>* ids);

// Adds all entries, each with a new Id, in one transaction on the connection: all or nothing.
// A cancel adds nothing and sets *cancelled. ids, when given, receives the Ids the rows got,
// in the entries' order. progress is last asked with every entry written (done ==
// entries.size()), right before the commit: true there commits, and a cancel after it comes
// too late. The commit goes only onto the file the connection opened (Connection::Commit).
// The caller has checked that the file is the one meant.
DbError InsertAllEntries(Connection& c, const std::vector<NewEntry>& entries,
                         const InsertProgress& progress, bool* cancelled, std::vector<qint64>* ids);

// The same over a connection of its own to the file, for a thread other than the one that
// owns the dictionary's connection: the dictionary takes the rows in as another program's.
DbError InsertAllEntriesInto(const WorkFile& file, const std::vector<NewEntry>& entries,
                             const InsertProgress& progress, bool* cancelled,
                             std::vector<qint64>* ids);

}  // namespace tivor::store
