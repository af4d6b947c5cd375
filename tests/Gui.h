// SPDX-License-Identifier: MIT
#pragma once

// Driving the real windows from tests: Alert boxes answered and recorded, rows clicked.

#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class QAbstractItemView;
class QWidget;

namespace tivor::test {

// While it lives, answers every modal message box that opens (with the given button where
// the box has it, else OK; NoButton presses the box's default, as Enter would), and keeps
// what each said. Given several answers, it gives them in turn, the last one from then on.
class AlertWatcher : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttons;
    };
    explicit AlertWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);
    explicit AlertWatcher(QList<QMessageBox::StandardButton> answers);
    QStringList Texts() const;
    const QList<Seen>& AllSeen() const { return seen_; }

private:
    void Answer();
    QList<QMessageBox::StandardButton> answers_;
    QTimer timer_;
    QList<Seen> seen_;
};

// Clicks the given row of a list view on its visible word column, as a user would.
void ClickRow(QAbstractItemView* view, int row, int column = 1);
// The texts of one column of a view's model, top to bottom.
QStringList Column(QAbstractItemView* view, int column);

// The windows keep settings (Search Meanings Too, the folder a file dialog last showed) in the
// user's tivor.ini. A test uses Qt's folder for tests instead, on every platform (Windows
// heeds no environment variable for it), and starts each case without the file;
// RemoveSettings at the end of the test program takes that folder away.
void StartWithNoSettings();
void RemoveSettings();

// The labels under `window` whose text does not fit their room as they draw it (cut, or
// wrapped past their height), each named with the room it has and the room it needs.
QStringList CutLabels(const QWidget* window);

}  // namespace tivor::test
