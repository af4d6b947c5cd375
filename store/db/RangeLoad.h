// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "MeaningRows.h"
#include "WordIndex.h"

#include <QString>

#include <atomic>

#include <functional>

struct sqlite3;

namespace tivor::store {

// Reads Id and word of every row, in the order of the NOCASE index, the index's ranges on
// connections of its own, on all cores at once, the ranges' bounds cut from words that the
// connections first look up at evenly spaced Ids (so that the ranges hold about as many rows);
// with `meanings`, also every row's meaning, by stretches of Ids, which the table holds in
// that order. While they read, `main` holds a read transaction, which keeps any writer from
// committing in between: the rows are one state of the file, and readVersion, called
// within that transaction, tells which. False, with nothing added, when the file is small,
// cannot be read by ranges (CanReadInRanges), is in WAL mode (where each connection could see
// another state), or any connection meets a lock or an error: the caller then reads on its own
// connection. Below this many rows (by the highest Id) one connection reads them all: several would
// take longer to start than to read. Tests change it.
void SetRangeLoadMinRows(qint64 rows);

// While *abandon is set the connections give up at once.
bool LoadInRanges(sqlite3* main, const QString& path, const std::function<DbError()>& readVersion,
                  WordIndex::Builder* words, MeaningRead* meanings = nullptr,
                  const std::atomic<bool>* abandon = nullptr);

// Every row's meaning alone, by stretches of Ids on connections of its own on all cores at
// once, while `main` holds a read transaction (so that they are one state of the file), each
// stretch folded by the core that read it and kept at its exact size; the connections go, with
// their caches, before it returns. False, with nothing read, where LoadInRanges would be (but
// for the NOCASE index, which it does not use).
bool LoadMeaningsInStretches(sqlite3* main, const QString& path, MeaningRead* meanings,
                             const std::atomic<bool>* abandon = nullptr);

// Whether the file's words can be read by ranges: it holds UTF-8 text, has the NOCASE
// index, and its word column compares the ranges' bounds as text.
bool CanReadInRanges(sqlite3* db);

// The same rows on one connection, a range at a time (fixed ranges: words from "a" up to
// "b", and so on), each in a read transaction of its own: another program's commit waits for
// one range at most, never for the whole read.
// *changed tells, with the rows incomplete, that the file changed between two ranges.
DbError ReadRangesInTurn(sqlite3* db, WordIndex::Builder* words, bool* changed,
                         MeaningRead* meanings = nullptr);

// Every row's meaning on one connection, in Id order, in the transaction the caller holds.
DbError ReadMeanings(sqlite3* db, MeaningRead* meanings);

}  // namespace tivor::store
