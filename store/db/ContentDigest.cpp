// SPDX-License-Identifier: MIT
#include "ContentDigest.h"

#include "RowDigest.h"
#include "Statement.h"

namespace tivor::store {

namespace {

// A value's part, NULL told from empty text.
std::uint64_t ValueDigest(qint64 id, const Statement& row, int column, std::uint64_t salt) {
    // Salted by column, so that a NULL word and a NULL meaning of one row differ.
    if (row.IsNull(column)) return MixBits(std::uint64_t(id) ^ salt);
    return MixBits(RowDigest(id, row.Bytes(column)) ^ salt);
}

}  // namespace

DbError ContentDigest(sqlite3* db, std::uint64_t* digest) {
    Statement all;
    if (DbError e = all.Prepare(db, "SELECT Id, Istilah, IstilahDesc FROM EngToMalay")) return e;
    ResetOnExit reset(all);
    std::uint64_t sum = 0;
    DbError e;
    while (all.Step(&e)) {
        const qint64 id = all.Int64(0);
        // Unsigned addition wraps and gives the same sum in whatever order the rows come.
        sum += ValueDigest(id, all, 1, 0x1) + ValueDigest(id, all, 2, 0x2);
    }
    // After a failed read the caller's value stays as it was.
    if (!e) *digest = sum;
    return e;
}

}  // namespace tivor::store
