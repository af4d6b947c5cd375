// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"
#include "Entries.h"

#include <QString>

struct sqlite3;

namespace tivor::store {

class WordIndex;

// Every entry in listing order, word and meaning exactly as stored. words is the index of
// the file's words as read in the same read transaction, which the caller holds; fileBytes
// sizes the passes (PassBytes). Stops early, without error, when visit returns false.
DbError WalkInListingOrder(sqlite3* db, const WordIndex& words, qint64 fileBytes,
                           const EntryVisitor& visit);

// The same on a connection of its own to the file, for another thread than the one that
// owns the dictionary: its words are read and walked in one read transaction, so that what
// goes out is one state of the file.
DbError ForEachEntryOf(const QString& file, const EntryVisitor& visit);

}  // namespace tivor::store
