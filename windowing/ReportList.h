// SPDX-License-Identifier: MIT
#pragma once

#include <QTableView>

namespace tivor::windowing {

// A list in report view: one line per row under column headers, rows kept in the
// model's order, whole-row selection, no in-place editing. Columns may be hidden to
// carry values with each row unseen. Built for very long lists: every row has the same
// height and only the rows on screen are ever asked for their text.
class ReportList : public QTableView {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    // Room a cell needs beside its text.
    static constexpr int kCellPadding = 8;

    // Widths in pixels; a width of 0 hides the column.
    void setColumnWidths(std::initializer_list<int> widths);

    // Brings a row into view by its first column, so that a click on a wide column never
    // scrolls the row numbers out of sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The user chose a row: clicked it (anywhere on it, any button), moved onto it with the
    // keyboard or a drag, or pressed Enter or Space on it. Gives the row's position from 0.
    // The chosen row is always the one highlighted.
    void itemClick(int row);

protected:
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Home and End go to the first and last row, as in any list, not along the columns.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The list's own tool tip shows over every row, not only over empty space.
    bool viewportEvent(QEvent* event) override;

private:
    void fitRowHeight();

    // Set while the base class gives a list without a current row one on focus; such a
    // row was not chosen by the user.
    bool focusing_ = false;
    // Whether the last press landed on the row that was already current, so that its
    // click, which changes no row, still chooses it.
    bool pressOnCurrent_ = false;
};

}  // namespace tivor::windowing
