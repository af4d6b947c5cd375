// SPDX-License-Identifier: MIT
#include "IndexSort.h"

#include "Statement.h"

#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace tivor::store {

IndexSort::IndexSort(sqlite3* db)
    : db_(db),
      cache_(db, -2048),
      threads_(ReadPragma(db, "threads")),
      spill_(ReadPragma(db, "cache_spill")) {
    // The sorter's runs are as large as the page cache: 2 MiB fit the processor's cache. The
    // pages the transaction changed would spill to the file beyond that smaller limit; they
    // are kept up to the bulk cache's.
    if (spill_ && *spill_ != 0) SetPragma(db_, "cache_spill", -262144);
    const int helpers = std::clamp(QThread::idealThreadCount() - 1, 1, 6);
    if (threads_) SetPragma(db_, "threads", helpers);
}

IndexSort::~IndexSort() {
    if (threads_) SetPragma(db_, "threads", *threads_);
    // 1 is SQLite's own least size for spilling, which only the cache's size then bounds.
    if (spill_ && *spill_ != 0) SetPragma(db_, "cache_spill", 1);
}

DbError IndexSort::Explained(DbError e) const {
    const int primary = e.code & 0xFF;
    if (e && e.cause.isEmpty() &&
        (primary == SQLITE_FULL || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN))
        e.cause = QStringLiteral(
            "SQLite could not write while it made the word index. It sorts the words in "
            "files of its own in the system's temporary folder: that folder may be full or "
            "not writable, or the dictionary's own disk full. Nothing was added.");
    return e;
}

}  // namespace tivor::store
