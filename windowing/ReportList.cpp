// SPDX-License-Identifier: MIT
#include "ReportList.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace tivor::windowing {

namespace {

// Draws a cell as plain text on the selection colour where selected: a few times cheaper
// than the style's full item drawing, which matters when every keystroke repaints the list.
class PlainDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const QRect text = option.rect.adjusted(3, 0, -3, 0);  // within kCellPadding
        const QString shown = index.data(Qt::DisplayRole).toString();
        // A word may hold line breaks or tabs; the list shows it on one line.
        QString line = shown;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\t'), QLatin1Char(' '));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(line, Qt::ElideRight, text.width()));
    }
};

}  // namespace

ReportList::ReportList(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new PlainDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the list, as in any other control
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    fitRowHeight();
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (pressOnCurrent_) emit itemClick(index.row());
    });
}

void ReportList::setColumnWidths(std::initializer_list<int> widths) {
    int column = 0;
    for (int width : widths) {
        setColumnHidden(column, width == 0);
        if (width > 0) setColumnWidth(column, width);
        ++column;
    }
}

void ReportList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index.isValid() ? index.siblingAtColumn(0) : index, hint);
}

void ReportList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) fitRowHeight();
    QTableView::changeEvent(event);
}

bool ReportList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        return true;
    }
    return QTableView::viewportEvent(event);
}

void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (focusing_ || !current.isValid() || current.row() == previous.row()) return;
    // Moves that leave the selection alone (Ctrl+arrows, a drag) still highlight the row.
    selectionModel()->select(current,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit itemClick(current.row());
}

void ReportList::focusInEvent(QFocusEvent* event) {
    // Tabbing into the list chooses nothing: the editor keeps what it shows until the
    // user moves onto a row.
    const bool hadCurrent = currentIndex().isValid();
    focusing_ = true;
    QTableView::focusInEvent(event);
    focusing_ = false;
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (current.isValid() && event->modifiers() == Qt::NoModifier) {
                selectionModel()->select(
                    current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                emit itemClick(current.row());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

void ReportList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    pressOnCurrent_ = before.isValid() && currentIndex().row() == before.row();
}

QModelIndex ReportList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void ReportList::fitRowHeight() {
    const int height = fontMetrics().height() + 2;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

}  // namespace tivor::windowing
