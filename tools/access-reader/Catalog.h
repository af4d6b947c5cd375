// SPDX-License-Identifier: MIT
#pragma once

#include "LongValue.h"  // libmdb, included the way it needs

#include <string>

namespace tivor::access {

// A table found by name, or why there is none.
struct Found {
    MdbTableDef* table = nullptr;  // the caller frees it with mdb_free_tabledef
    bool damaged = false;          // no table because the file is damaged
    std::string why;               // when damaged
};

// Finds a table. A file whose list of tables names no such table is taken for another
// program's only when that list could be read whole (every row it declares) and names no
// page past the file's end (pages long): a list cut short, a definition that cannot be read
// or a table past the end means the file is damaged.
Found FindTable(MdbHandle* mdb, const char* name, unsigned long pages);

}  // namespace tivor::access
