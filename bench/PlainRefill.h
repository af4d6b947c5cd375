// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QTreeWidget;
struct sqlite3;

namespace tivor::bench {

// The straightforward refill, for comparison: a fresh LIKE query sorted by the database,
// every row read and put into a widget-per-row list, then painted.
class PlainRefill {
public:
    explicit PlainRefill(const QString& path);
    ~PlainRefill();
    int Refill(const QString& term);
    QTreeWidget* List() const { return list_; }

private:
    sqlite3* db_ = nullptr;
    QTreeWidget* list_;
};

}  // namespace tivor::bench
