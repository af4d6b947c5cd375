// SPDX-License-Identifier: MIT
#pragma once

#include "Statement.h"

#include <QByteArray>

#include <sqlite3.h>

namespace tivor::store {

// While it lives, SQLite keeps at most `size` of the file's pages on db (as PRAGMA
// cache_size counts: pages, or KiB when negative), and then what it kept before. When the
// size before cannot be read, it is left alone.
class CacheSize {
public:
    CacheSize(sqlite3* db, long long size) : db_(db) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            old_ = sqlite3_column_int64(stmt, 0);
            read_ = true;
        }
        sqlite3_finalize(stmt);
        if (read_) Set(size);
    }
    ~CacheSize() {
        if (read_) Set(old_);
    }
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

private:
    void Set(long long size) {
        const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
        (void)Exec(db_, sql.constData());
    }

    sqlite3* db_;
    long long old_ = 0;
    bool read_ = false;  // the size before was read, and so is changed and put back
};

// Up to 256 MiB of the file's pages: a whole-dictionary read in listing order, or a bulk
// insert into (or removal from) the word index, touches every page in an order of its own,
// and the default cache would read most of them again and again.
class BulkCache : public CacheSize {
public:
    explicit BulkCache(sqlite3* db) : CacheSize(db, -262144) {}
};

}  // namespace tivor::store
