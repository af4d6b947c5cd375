// SPDX-License-Identifier: MIT
#include "IndexSort.h"

#include "Statement.h"

#include <QByteArray>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

namespace tivor::store {

namespace {

long long ReadPragma(sqlite3* db, const char* name, long long otherwise) {
    const QByteArray sql = QByteArray("PRAGMA ") + name;
    sqlite3_stmt* stmt = nullptr;
    long long value = otherwise;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

void SetPragma(sqlite3* db, const char* name, long long value) {
    const QByteArray sql = QByteArray("PRAGMA ") + name + " = " + QByteArray::number(value);
    (void)Exec(db, sql.constData());
}

}  // namespace

IndexSort::IndexSort(sqlite3* db)
    : db_(db),
      cache_(db, -2048),
      threads_(ReadPragma(db, "threads", 0)),
      spill_(ReadPragma(db, "cache_spill", 1)) {
    // The sorter's runs are as large as the page cache: 2 MiB fit the processor's cache.
    // Without spilling, the pages the transaction changed stay in memory over the smaller
    // limit, as they would have in the larger.
    (void)Exec(db_, "PRAGMA cache_spill = OFF");
    const int helpers = std::clamp(QThread::idealThreadCount() - 1, 1, 6);
    SetPragma(db_, "threads", helpers);
}

IndexSort::~IndexSort() {
    SetPragma(db_, "threads", threads_);
    // A number would also set how far the cache grows before spilling; ON leaves that alone.
    if (spill_ != 0) (void)Exec(db_, "PRAGMA cache_spill = ON");
}

}  // namespace tivor::store
