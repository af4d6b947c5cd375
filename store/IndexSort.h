// SPDX-License-Identifier: MIT
#pragma once

#include "BulkCache.h"

namespace tivor::store {

// While it lives, a CREATE INDEX on db sorts its keys in runs of 2 MiB on up to six of
// SQLite's own threads, then merges them. Sorted in one piece in a large cache, a million
// keys cost one cache miss after another: the word index over 2M rows took 4.4 s so, and
// 1.9 s in runs. Dirty pages of the caller's transaction stay in memory meanwhile.
// Settings it cannot make are left as they were: the index is then made the slower way.
class IndexSort {
public:
    explicit IndexSort(sqlite3* db);
    ~IndexSort();
    IndexSort(const IndexSort&) = delete;
    IndexSort& operator=(const IndexSort&) = delete;

private:
    sqlite3* db_;
    CacheSize cache_;    // 2 MiB while it lives
    long long threads_;  // PRAGMA threads before
    long long spill_;    // PRAGMA cache_spill before: 0 when off
};

}  // namespace tivor::store
