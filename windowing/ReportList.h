// SPDX-License-Identifier: MIT
#pragma once

#include "CellImages.h"
#include "HeaderColumns.h"

#include <QStringListModel>
#include <QTableView>

class QPainter;

namespace tivor::windowing {

// A list in report view: one line per row under column headers, rows kept in the
// model's order, whole-row selection, no in-place editing. Columns may be hidden to
// carry values with each row unseen. Built for very long lists: every row has the same
// height, and a refill or a paint costs the same for ten rows or a million, since only the
// rows on screen are ever looked at. A table view to everything outside (accessibility,
// column widths in its horizontal header), it lays out and paints its rows itself: the
// table view's row header would walk every row at each refill and paint.
//
// State: rowHeight_ is every row's height in pixels; the vertical scroll bar's value is the
// row at the top of the viewport, the horizontal one's the pixels scrolled past; the
// horizontal header holds the column widths and which columns are hidden; the row header
// is hidden and kept on noRows_, so that it never counts the rows, and the column header
// is kept on columns_, which mirrors the model's columns, so that a refill leaves it alone
// (its reset would lay it out and paint it again at every keystroke); cells_ holds the cells of
// the last two screens as drawn, for as long as the list looks the same.
class ReportList : public QTableView {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    // Room a cell needs beside its text.
    static constexpr int kCellPadding = 8;

    // Widths in pixels; a width of 0 hides the column.
    void SetColumnWidths(std::initializer_list<int> widths);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    // Brings a row into view by its first column, so that a click on a wide column never
    // scrolls the row numbers out of sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    // The user chose a row: clicked it (anywhere on it, any button), moved onto it with the
    // keyboard or a drag, or pressed Enter or Space on it. Gives the row's position from 0.
    // The chosen row is always the one highlighted.
    void ItemClick(int row);

protected:
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Home and End go to the first and last row, as in any list; Left and Right to the
    // neighbouring shown column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The list's own tool tip shows over every row, not only over empty space.
    bool viewportEvent(QEvent* event) override;

    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void FitRowHeight();
    void DrawFocusMark(QPainter& painter, const QModelIndex& current);
    void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    bool KeepsCells(const QStyleOptionViewItem& base) const;
    CellImages::Look LookOf(const QStyleOptionViewItem& base) const;
    int RowCount() const;
    int RowAtY(int y) const;                    // -1 below the last row
    int RowsShown() const;                      // whole rows the viewport holds, at least 1
    int ShownColumn(int from, int step) const;  // the next shown column that way, or -1

    QStringListModel noRows_;
    HeaderColumns columns_;
    CellImages cells_;
    QList<QMetaObject::Connection> followed_;  // to the model's row count
    int rowHeight_ = 1;
    bool inGeometries_ = false;  // setting the viewport margins calls updateGeometries again
    // Set while the base class gives a list without a current row one on focus; such a
    // row was not chosen by the user.
    bool focusing_ = false;
    // Whether the last press landed on the row that was already current, so that its
    // click, which changes no row, still chooses it.
    bool pressOnCurrent_ = false;
};

}  // namespace tivor::windowing
