// SPDX-License-Identifier: MIT
#pragma once

#include "Statement.h"

#include <sqlite3.h>

namespace tivor::store {

// While it lives, SQLite may keep up to 256 MiB of the file's pages: a whole-dictionary
// read in listing order, or a bulk insert into (or removal from) the word index, touches every page
// in an order of its own, and the default cache would read most of them again and again.
class BulkCache {
public:
    explicit BulkCache(sqlite3* db) : db_(db) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA cache_size", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            old_ = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        (void)Exec(db_, "PRAGMA cache_size = -262144");
    }
    ~BulkCache() {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(old_);
        (void)Exec(db_, restore.constData());
    }
    BulkCache(const BulkCache&) = delete;
    BulkCache& operator=(const BulkCache&) = delete;

private:
    sqlite3* db_;
    qint64 old_ = -2000;
};

}  // namespace tivor::store
