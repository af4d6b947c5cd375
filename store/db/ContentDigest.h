// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"

#include <cstdint>

struct sqlite3;

namespace tivor::store {

// A digest of every row of the table (Id, word and meaning, NULL apart from empty text) as
// the connection reads the file now, its page cache included: the same rows give the same
// digest in any order. Reads the whole table.
DbError ContentDigest(sqlite3* db, std::uint64_t* digest);

}  // namespace tivor::store
