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

    // Widths in pixels; a width of 0 hides the column.
    void setColumnWidths(std::initializer_list<int> widths);

    // Brings a row into view by its first column, so that a click on a wide column never
    // scrolls the row numbers out of sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The user clicked a row (anywhere on it); gives the row's position from 0.
    void itemClick(int row);

protected:
    void changeEvent(QEvent* event) override;
    // The list's own tool tip shows over every row, not only over empty space.
    bool viewportEvent(QEvent* event) override;

private:
    void fitRowHeight();
};

}  // namespace tivor::windowing
