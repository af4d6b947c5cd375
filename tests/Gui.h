// SPDX-License-Identifier: MIT
#pragma once

// Driving the real windows from tests: Alert boxes answered and recorded, rows clicked.

#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class QAbstractItemView;

namespace tivor::test {

// While it lives, presses OK on every modal message box that opens, and keeps what each said.
class AlertWatcher : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttons;
    };
    AlertWatcher();
    QStringList texts() const;
    const QList<Seen>& seen() const { return seen_; }

private:
    void answer();
    QTimer timer_;
    QList<Seen> seen_;
};

// Clicks the given row of a list view on its visible word column, as a user would.
void ClickRow(QAbstractItemView* view, int row, int column = 1);
// The texts of one column of a view's model, top to bottom.
QStringList Column(QAbstractItemView* view, int column);

}  // namespace tivor::test
