// SPDX-License-Identifier: MIT
#pragma once

#include "Statement.h"

#include <optional>

namespace tivor::store {

// While it lives, SQLite keeps at most `size` of the file's pages on db (as PRAGMA
// cache_size counts: pages, or KiB when negative), and then what it kept before. When the
// size before cannot be read, it is left alone.
class CacheSize {
public:
    CacheSize(sqlite3* db, long long size) : db_(db), old_(ReadPragma(db, "cache_size")) {
        if (old_) SetPragma(db_, "cache_size", size);
    }
    ~CacheSize() {
        if (old_) SetPragma(db_, "cache_size", *old_);
    }
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    sqlite3* db_;
    std::optional<long long> old_;  // the size before, when it could be read
};

// Up to 256 MiB of the file's pages: a whole-dictionary read in listing order, or a bulk
// insert into (or removal from) the word index, touches every page in an order of its own,
// and the default cache would read most of them again and again.
class BulkCache : public CacheSize {
public:
    explicit BulkCache(sqlite3* db) : CacheSize(db, -262144) {}
};

}  // namespace tivor::store
