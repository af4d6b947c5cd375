// SPDX-License-Identifier: MIT
#include "PlainRefill.h"

#include <QTreeWidget>

#include <sqlite3.h>

namespace tivor::bench {

// The list has no parent, so it is a window of its own that the destructor must delete. It is
// shown here because a hidden widget would paint nothing in Refill.
PlainRefill::PlainRefill(const QString& path) : list_(new QTreeWidget) {
    sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    list_->setColumnCount(4);
    list_->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Word"), QString(), QString()});
    list_->setColumnHidden(2, true);
    list_->setColumnHidden(3, true);
    list_->resize(257, 169);
    list_->show();
}

PlainRefill::~PlainRefill() {
    delete list_;
    sqlite3_close_v2(db_);
}

int PlainRefill::Refill(const QString& term) {
    sqlite3_stmt* stmt = nullptr;
    // The filtered text alone has a placeholder, so the bind below must test the same condition.
    // There "ang" matches anywhere in a word.
    const char* sql = term.isEmpty()
                          ? "select * from EngToMalay Order by Istilah ASC"
                          : "select * from EngToMalay where Istilah like '%' || ? || '%' "
                            "Order by Istilah ASC";
    sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    const QByteArray t = term.toUtf8();
    if (!term.isEmpty()) sqlite3_bind_text(stmt, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    list_->clear();
    // Rows are gathered first and handed over together, so the view handles one insertion instead
    // of one for each row.
    QList<QTreeWidgetItem*> items;
    int n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                     sqlite3_column_bytes(stmt, c))
                .trimmed();
        };
        items << new QTreeWidgetItem(QStringList{QString::number(++n), text(1), text(2), text(0)});
    }
    sqlite3_finalize(stmt);
    list_->addTopLevelItems(items);
    // Paints before returning, whereas update() would leave the painting to the event loop,
    // outside the time measured around this call.
    list_->viewport()->repaint();
    return n;
}

}  // namespace tivor::bench
