// SPDX-License-Identifier: MIT
#pragma once

// glib first: mdbtools.h would otherwise include it inside extern "C", which its C++
// parts do not survive. The Windows build has libmdb's own small stand-in for GLib.
#ifndef TIVOR_LIBMDB_FAKE_GLIB
#include <glib.h>
#endif
#include <mdbtools.h>

#include <string>

namespace tivor::access {

// The stored bytes of a column's value in the row just fetched, checked against what the
// file declares: a Text value's bytes lie within the page and the column's size; a Memo
// value's header gives its length and where it is kept (in the row, on another page, or on
// a chain of pages), and exactly that many bytes must be found there. False when the file
// does not hold what it declares; why then says what is wrong with the value
// ("declares 127780 bytes, but 8164 were found").
bool StoredBytes(MdbHandle* mdb, const MdbColumn& column, std::string* bytes, std::string* why);

}  // namespace tivor::access
