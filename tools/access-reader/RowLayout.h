// SPDX-License-Identifier: MIT
#pragma once

#include "LongValue.h"  // libmdb, included the way it needs

#include <string>

namespace tivor::access {

// Checks the layout of the row mdb_fetch_row has just read against itself and against its
// table's definition, before any of its values is taken: it lies inside its page, past the
// page's list of rows; it holds every column and every variable-length value the table
// has; the places of its variable-length values rise, start after its fixed-length values
// and end where their list begins (in Access 2000 and later files, whose layout has no
// slack); a value marked as having none holds no bytes; the Id has a value. libmdb reads a
// damaged row without a word (a value cut short, or taking in its neighbour's bytes), so a
// row that fails is refused. False then, and why says what is wrong
// ("its variable-length values do not rise").
bool RowLaidOut(MdbTableDef* table, const MdbColumn& id, std::string* why);

// The table's definition agrees with itself: it counts at least the variable-length
// columns it defines (libmdb reads no variable-length value of a table that counts none,
// so every word would come over empty). False then, and why says what is wrong.
bool DefinitionAgrees(MdbTableDef* table, std::string* why);

}  // namespace tivor::access
