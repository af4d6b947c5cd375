// SPDX-License-Identifier: MIT
#include "ReportList.h"

#include "CachedScrollBar.h"
#include "CellDelegate.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace tivor::windowing {

namespace {

// A scroll bar repaints whenever its steps are set, even to what they were.
void SetSteps(QScrollBar* bar, int single, int page) {
    if (bar->singleStep() != single) bar->setSingleStep(single);
    if (bar->pageStep() != page) bar->setPageStep(page);
}

}  // namespace

// Turns the table view into a list of whole, read-only rows. The delegate and both scroll bars
// have the list as parent and go with it. FitRowHeight comes after the headers are set up, since
// it ends in updateGeometries, which reads them.
ReportList::ReportList(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new CellDelegate(this));
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the list, as in any other control
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    // The two bars count in different units: the horizontal one in pixels, the vertical one in
    // rows. The vertical value is therefore the number of the top row, and the row arithmetic
    // below multiplies or divides by rowHeight_ to get to and from pixels.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    // The table view would place its corner button in its own geometry pass, which this
    // list does without: it stays hidden.
    for (auto* corner : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) corner->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    // A column's new width is laid out at once, not by the table view's zero timer, which
    // would lay out and paint the list a second time after the refill's paint.
    disconnect(horizontalHeader(), SIGNAL(sectionResized(int, int, int)), this,
               SLOT(columnResized(int, int, int)));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    FitRowHeight();
    // A press that moves to another row is reported by currentChanged; one on the row already
    // current changes nothing there, so it is reported here on release. With row 3 current, a
    // click on row 5 emits from currentChanged, and a second click on row 5 emits from here: one
    // ItemClick per click.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (pressOnCurrent_) emit ItemClick(index.row());
    });
}

// Order matters: the table view hands the model to both of its headers, so the headers get their
// own models only after that call. A null model leaves the list empty and nothing to follow.
void ReportList::setModel(QAbstractItemModel* model) {
    // Without this a former model would go on laying out the list, and setting the same model
    // twice would run each follow twice.
    for (const QMetaObject::Connection& c : followed_) disconnect(c);
    followed_.clear();
    QTableView::setModel(model);
    verticalHeader()->setModel(&noRows_);
    columns_.SetSource(model);
    horizontalHeader()->setModel(&columns_);
    if (!model) return;
    // The table view follows the row count through its row header, which is kept off the
    // model here: the list follows it itself, at once.
    const auto follow = [this] {
        // The vertical range comes from RowCount(), so the scroll bars are brought up to date
        // before the repaint that reads their values.
        updateGeometries();
        viewport()->update();
    };
    followed_ = {connect(model, &QAbstractItemModel::modelReset, this, follow),
                 connect(model, &QAbstractItemModel::rowsInserted, this, follow),
                 connect(model, &QAbstractItemModel::rowsRemoved, this, follow),
                 connect(model, &QAbstractItemModel::layoutChanged, this, follow)};
}

// Widths go to columns 0, 1, 2 and so on; 0 hides a column, and a positive width shows it again if
// it was hidden. {40, 0, 200} gives column 0 40 pixels, hides column 1 and gives column 2 200
// pixels; columns past the end of the list stay as they are.
void ReportList::SetColumnWidths(std::initializer_list<int> widths) {
    int column = 0;
    for (int width : widths) {
        setColumnHidden(column, width == 0);
        if (width > 0) setColumnWidth(column, width);
        ++column;
    }
}

int ReportList::RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// Counts whole rows: a viewport of 205 pixels with rows of 20 gives 10, though part of an eleventh
// is in view. At least 1, so that paging still moves in a box lower than one row.
int ReportList::RowsShown() const { return qMax(1, viewport()->height() / rowHeight_); }

int ReportList::RowAtY(int y) const {
    // Division rounds toward zero, so without this test a y of -5 would count as the top row. With
    // top row 7 and rows of 20 pixels, a y of 45 gives 7 + 2 = row 9.
    if (y < 0) return -1;
    const int row = verticalScrollBar()->value() + y / rowHeight_;
    return row < RowCount() ? row : -1;
}

// The search starts one step past from, so from itself is not tested: callers that want column 0
// if it is shown ask about it first. A step of 1 looks right and -1 left; -1 comes back when no
// shown column lies that way.
int ReportList::ShownColumn(int from, int step) const {
    const int columns = model() ? model()->columnCount(rootIndex()) : 0;
    for (int c = from + step; c >= 0 && c < columns; c += step)
        if (!horizontalHeader()->isSectionHidden(c)) return c;
    return -1;
}

// In viewport coordinates and not clipped: a row above the top one gets a negative y. Computed
// from rowHeight_ because the row header has no rows to ask.
QRect ReportList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || isIndexHidden(index)) return {};
    return QRect(horizontalHeader()->sectionViewportPosition(index.column()),
                 (index.row() - verticalScrollBar()->value()) * rowHeight_,
                 horizontalHeader()->sectionSize(index.column()), rowHeight_);
}

QModelIndex ReportList::indexAt(const QPoint& point) const {
    // Without a model RowCount() is 0 and the row comes out as -1, so model() below is not reached
    // when null.
    const int row = RowAtY(point.y());
    const int column = horizontalHeader()->logicalIndexAt(point.x());
    if (row < 0 || column < 0) return {};
    return model()->index(row, column, rootIndex());
}

// With 10 rows shown from row 0, EnsureVisible for row 14 makes row 5 the top one, so that 14
// becomes the last whole row; a row already wholly in view moves nothing.
void ReportList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || !model()) return;
    const int row = index.row();
    const int shown = RowsShown();
    int top = verticalScrollBar()->value();
    switch (hint) {
        case PositionAtTop:
            top = row;
            break;
        case PositionAtBottom:
            top = row - shown + 1;
            break;
        case PositionAtCenter:
            top = row - shown / 2;
            break;
        case EnsureVisible:
            if (row < top)
                top = row;
            else if (row >= top + shown)
                top = row - shown + 1;
            break;
    }
    // top may be negative or past the last page here, as when the last row is asked for at the
    // top; the bar brings it into its range.
    verticalScrollBar()->setValue(top);
    // By the first shown column, so that the row numbers stay in sight.
    const int column = horizontalHeader()->isSectionHidden(0) ? ShownColumn(0, 1) : 0;
    if (column < 0) return;
    const int x = horizontalHeader()->sectionPosition(column);
    const int width = horizontalHeader()->sectionSize(column);
    int left = horizontalScrollBar()->value();
    // A column too far right is moved in just enough: at x 300, 120 wide, in a viewport of 400,
    // left becomes 20. One 500 wide would give 400 and lose its beginning, so the smaller value,
    // x, is taken.
    if (x < left)
        left = x;
    else if (x + width > left + viewport()->width())
        left = qMin(x, x + width - viewport()->width());
    horizontalScrollBar()->setValue(left);
}

int ReportList::horizontalOffset() const { return horizontalScrollBar()->value(); }

int ReportList::verticalOffset() const { return verticalScrollBar()->value() * rowHeight_; }

bool ReportList::isIndexHidden(const QModelIndex& index) const {
    return horizontalHeader()->isSectionHidden(index.column());
}

// Selects whole rows whatever columns the rectangle covers. A rectangle wholly above the viewport
// or below the last row gives an empty selection, which is still passed on, so that a command that
// clears does clear.
void ReportList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel()) return;
    const QRect r = rect.normalized();
    const int top = verticalScrollBar()->value();
    const int first = qMax(0, top + qMax(0, r.top()) / rowHeight_);
    const int last = qMin(RowCount() - 1, top + qMax(0, r.bottom()) / rowHeight_);
    const int columns = model()->columnCount(rootIndex());
    QItemSelection selection;
    if (r.bottom() >= 0 && first <= last && columns > 0)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, columns - 1, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion ReportList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = verticalScrollBar()->value();
    // One row past the whole ones, so that a row partly in view at the bottom edge is repainted
    // too.
    const int bottom = top + RowsShown();
    for (const QItemSelectionRange& range : selection) {
        const int from = qMax(range.top(), top);
        const int to = qMin(range.bottom(), bottom);
        if (from <= to)
            region += QRect(0, (from - top) * rowHeight_, viewport()->width(),
                            (to - from + 1) * rowHeight_);
    }
    return region;
}

// Goes through the shown cells once: a cell with a kept image is drawn from it, one without is
// queued in cells_ and drawn after the loop, and one that can't be kept is drawn directly. The
// positions in drawnLater are appended in step with the calls of Want, and the loop over DrawNew's
// images pairs them by that order.
void ReportList::paintEvent(QPaintEvent* event) {
    if (!model()) return;
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const bool focus = hasFocus() || viewport()->hasFocus();
    const QModelIndex current = currentIndex();
    const int columns = model()->columnCount(rootIndex());
    const int top = verticalScrollBar()->value();
    // Includes the row cut off at the bottom: 205 pixels with rows of 20 reach from top to top +
    // 10, eleven rows.
    const int last = qMin(RowCount() - 1, top + viewport()->height() / rowHeight_);
    const bool keep = KeepsCells(base);
    if (keep) cells_.Begin(LookOf(base));
    QList<QPoint> drawnLater;  // where the cells drawn afresh go, in order
    QStyleOptionViewItem option = base;
    for (int row = top; row <= last; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (horizontalHeader()->isSectionHidden(column)) continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = visualRect(index);
            if (!event->rect().intersects(option.rect)) continue;
            // The option is reused from cell to cell; without this reset the selected or focus
            // state of one cell would carry over to the next.
            option.state = base.state;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focus && index == current) option.state |= QStyle::State_HasFocus;
            QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
            // A cell with a delegate of its own is drawn in place, since KeepsCells has vouched
            // for the list's delegate alone.
            if (!keep || delegate != itemDelegate()) {
                DrawCell(painter, option, index);
                continue;
            }
            // The position is not part of the key, so a cell can match its image after it has
            // scrolled to another place.
            const CellImages::Cell cell{index.data(Qt::DisplayRole).toString(), option.rect.size(),
                                        int(option.state)};
            if (const QImage* image = cells_.Find(cell)) {
                painter.drawImage(option.rect.topLeft(), *image);
                continue;
            }
            drawnLater.append(option.rect.topLeft());
            // option and index are captured by copy because the loop goes on changing them. The
            // rectangle is replaced by the one given, as the image has coordinates of its own.
            cells_.Want(cell, [this, option, index](QPainter& p, const QRect& rect) {
                QStyleOptionViewItem at = option;
                at.rect = rect;
                DrawCell(p, at, index);
            });
        }
    }
    // With 10 rows shown and 4 columns, End below gets 2 * 12 * 4 = 96.
    if (keep) {
        const QList<QImage> drawn = cells_.DrawNew();
        for (qsizetype i = 0; i < drawn.size(); ++i) painter.drawImage(drawnLater[i], drawn[i]);
        // Two screens: the list shown and the one before it, as when a term is taken back.
        cells_.End(2 * qsizetype(RowsShown() + 2) * qMax(1, columns));
    }
    // Comes last, or the cells would be painted over the line.
    if (focus) DrawFocusMark(painter, current);
}

void ReportList::DrawCell(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    // The panel goes under the cell, so it is drawn first. Both take their place from option.rect,
    // which lets the same code draw on the viewport and into an image.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
}

// Cells are kept as drawn where a copy comes out as drawing them in place: on the list's
// own plain background, by the list's own delegate, at a whole device-pixel ratio.
bool ReportList::KeepsCells(const QStyleOptionViewItem& base) const {
    const QWidget* area = viewport();
    const QBrush background = area->palette().brush(area->backgroundRole());
    const QBrush highlight = base.palette.brush(QPalette::Highlight);
    const qreal ratio = area->devicePixelRatioF();
    // An image carries its background with it, so that must be one opaque colour, and the
    // highlight must not vary with position. At a ratio of 1.5 a row of 21 pixels would be 31.5
    // device pixels high, which no image matches.
    return dynamic_cast<const CellDelegate*>(itemDelegate()) && area->autoFillBackground() &&
           background.style() == Qt::SolidPattern && background.color().alpha() == 255 &&
           highlight.style() == Qt::SolidPattern && ratio == std::floor(ratio) &&
           !style()->inherits("QStyleSheetStyle");
}

// What a cell's pixels depend on besides its text, size and state. One colour is enough for the
// background, because KeepsCells has asked for a solid one. Anything new that changes how cells
// are drawn belongs here or in the cell's key.
CellImages::Look ReportList::LookOf(const QStyleOptionViewItem& base) const {
    const QWidget* area = viewport();
    CellImages::Look look;
    look.font = base.font;
    look.palette = base.palette.cacheKey();
    look.style = style();
    look.ratio = area->devicePixelRatioF();
    look.direction = area->layoutDirection();
    look.background = area->palette().brush(area->backgroundRole()).color().rgba();
    return look;
}

// A dotted line round the row the keys act on: the current row, or before there is one the
// first, which Down would choose; round the whole list when that row is scrolled out of
// sight. It shows however the focus came, as on the buttons.
void ReportList::DrawFocusMark(QPainter& painter, const QModelIndex& current) {
    const int row = current.isValid() ? current.row() : 0;
    const int y = (row - verticalScrollBar()->value()) * rowHeight_;
    QRect mark = viewport()->rect();
    const int first = horizontalHeader()->isSectionHidden(0) ? ShownColumn(0, 1) : 0;
    // Otherwise mark stays the whole viewport, which also covers a list with its columns all
    // hidden.
    if (y >= 0 && y < viewport()->height() && first >= 0) {
        const int left = horizontalHeader()->sectionViewportPosition(first);
        const int right = horizontalHeader()->length() - horizontalScrollBar()->value();
        mark = QRect(left, y, right - left, rowHeight_).intersected(viewport()->rect());
    }
    const bool selected =
        current.isValid() && selectionModel() && selectionModel()->isRowSelected(row, rootIndex());
    painter.setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1,
                        Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, where the
    // viewport would cut them off.
    painter.drawRect(mark.adjusted(0, 0, -1, -1));
}

// Lays out the header, then the scroll bars. Changing the margins resizes the viewport, and the
// resize calls this method again; inGeometries_ ends that inner call at once.
void ReportList::updateGeometries() {
    if (inGeometries_) return;
    inGeometries_ = true;
    const int headerHeight =
        horizontalHeader()->isHidden()
            ? 0
            : qMax(horizontalHeader()->minimumHeight(), horizontalHeader()->sizeHint().height());
    // Setting them lays out the whole scroll area, even when they stay as they were.
    if (viewportMargins() != QMargins(0, headerHeight, 0, 0))
        setViewportMargins(0, headerHeight, 0, 0);
    // Read after the margins are set, as they move the viewport; the header fills the strip they
    // leave above it.
    const QRect area = viewport()->geometry();
    horizontalHeader()->setGeometry(area.left(), area.top() - headerHeight, area.width(),
                                    headerHeight);
    const int shown = RowsShown();
    SetSteps(verticalScrollBar(), 1, shown);
    // The range ends where the last row is the last whole one shown: 100 rows with 10 shown give 0
    // to 90. With fewer rows than fit it is 0 to 0.
    verticalScrollBar()->setRange(0, qMax(0, RowCount() - shown));
    SetSteps(horizontalScrollBar(), qMax(1, rowHeight_), area.width());
    horizontalScrollBar()->setRange(0, qMax(0, horizontalHeader()->length() - area.width()));
    // After setRange, which may have lowered the value; header and cells must use the same offset
    // or the titles would stand beside their columns.
    horizontalHeader()->setOffset(horizontalScrollBar()->value());
    // Not the table view's own pass: it sizes the scroll bars from the row header, which
    // holds no rows here.
    QAbstractItemView::updateGeometries();
    inGeometries_ = false;
}

// The distances are left unused, since the vertical one counts rows, not pixels. The whole
// viewport is repainted instead, from the bars' new values.
void ReportList::scrollContentsBy(int, int) {
    horizontalHeader()->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void ReportList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) FitRowHeight();
    QTableView::changeEvent(event);
}

bool ReportList::viewportEvent(QEvent* event) {
    // The list's own tip comes before those of its items; when it has none, the event goes on to
    // the table view.
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), this);
        return true;
    }
    return QTableView::viewportEvent(event);
}

// Reports a row however it became current, by key, press or code. A move between columns of one
// row is no new choice and reports nothing. An invalid previous index has row -1, so choosing row
// 0 first does count.
void ReportList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (focusing_ || !current.isValid() || current.row() == previous.row()) return;
    // Moves that leave the selection alone (Ctrl+arrows, a drag) still highlight the row.
    selectionModel()->select(current,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit ItemClick(current.row());
}

void ReportList::focusInEvent(QFocusEvent* event) {
    // Tabbing into the list chooses nothing: the editor keeps what it shows until the
    // user moves onto a row.
    const bool hadCurrent = currentIndex().isValid();
    // With no current index, the base class asks moveCursor for one and makes it current. The flag
    // keeps currentChanged from selecting and reporting that row, and the index is taken back
    // below; NoUpdate leaves the selection alone.
    focusing_ = true;
    QTableView::focusInEvent(event);
    focusing_ = false;
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    viewport()->update();  // the focus mark
}

void ReportList::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Chooses the current row again, though it hasn't changed and currentChanged would
            // stay silent. The arrow and page keys go to the base class, which moves by moveCursor
            // and so reports through currentChanged.
            if (current.isValid() && event->modifiers() == Qt::NoModifier) {
                selectionModel()->select(
                    current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                emit ItemClick(current.row());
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
    // Read before the base class handles the press, which may make another row current. The
    // clicked handler uses the result on release.
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    pressOnCurrent_ = before.isValid() && currentIndex().row() == before.row();
}

QModelIndex ReportList::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = RowCount();
    if (rows == 0) return {};
    const QModelIndex current = currentIndex();
    const int firstColumn = horizontalHeader()->isSectionHidden(0) ? ShownColumn(0, 1) : 0;
    // With nothing current, whichever key it was leads to the first row, the one the focus mark
    // already surrounds. If the columns are all hidden, column 0 serves.
    if (!current.isValid()) return model()->index(0, qMax(0, firstColumn), rootIndex());
    int row = current.row();
    int column = current.column();
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row = qMax(0, row - 1);
            break;
        case MoveDown:
        case MoveNext:
            row = qMin(rows - 1, row + 1);
            break;
        case MovePageUp:
            row = qMax(0, row - RowsShown());
            break;
        case MovePageDown:
            // Stops at the ends instead of wrapping: from row 95 of 100 with 10 shown, Page Down
            // goes to 99.
            row = qMin(rows - 1, row + RowsShown());
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        case MoveLeft: {
            // Hidden columns are skipped; at the edge the column stays as it is.
            const int left = ShownColumn(column, -1);
            if (left >= 0) column = left;
            break;
        }
        case MoveRight: {
            const int right = ShownColumn(column, 1);
            if (right >= 0) column = right;
            break;
        }
    }
    return model()->index(row, column, rootIndex());
}

// A font 18 pixels high gives rows of 20. The page step and vertical range depend on the row
// height, so the layout must follow each change of it.
void ReportList::FitRowHeight() {
    rowHeight_ = fontMetrics().height() + 2;
    updateGeometries();
    viewport()->update();
}

}  // namespace tivor::windowing
