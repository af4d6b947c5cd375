// SPDX-License-Identifier: MIT
#pragma once

#include "BulkCache.h"
#include "DbError.h"

#include <optional>

namespace tivor::store {

// While it lives, a CREATE INDEX on db sorts its keys in runs of 2 MiB on up to six of
// SQLite's own threads, then merges them. Sorted in one piece in a large cache, a million
// keys cost one cache miss after another: the word index over 2M rows took 4.4 s so, and
// 1.0-1.6 s in runs. The runs wait in files of SQLite's own in the system's temporary
// folder. The caller's transaction spills changed pages to the file only beyond 256 MiB,
// as under BulkCache. Settings it cannot read are left as they are.
class IndexSort {
public:
    explicit IndexSort(sqlite3* db);
    ~IndexSort();
    IndexSort(const IndexSort&) = delete;
    IndexSort& operator=(const IndexSort&) = delete;

    // The error of the CREATE INDEX run meanwhile, with a cause where the sorting files may
    // be what failed.
    DbError Explained(DbError e) const;

private:
    sqlite3* db_;
    CacheSize cache_;                   // 2 MiB while it lives
    std::optional<long long> threads_;  // PRAGMA threads before
    std::optional<long long> spill_;    // PRAGMA cache_spill before: 0 when off
};

}  // namespace tivor::store
