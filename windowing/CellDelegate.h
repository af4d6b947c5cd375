// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>

namespace tivor::windowing {

// Draws a report list's cell as one line of plain text, cut with an ellipsis where it does
// not fit, on the selection colour where selected: a few times cheaper than the style's
// full item drawing, which matters when every keystroke repaints the list.
//
// Shaping a line of text costs several times drawing it, and a list shows the same texts
// again and again (the row numbers at every refill, the words when a term is taken back),
// so the lines are kept shaped, by their text. Each is laid out as QPainter::drawText lays
// out one line, and comes out the same to the pixel.
//
// State: shaped_ maps a cell's text to its line, cut for a cell `width` pixels wide and laid
// out in `direction`, all in font_; it is emptied when the font changes and when it holds
// kMaxShaped lines.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // About twenty screens of cells, a kilobyte or two each.
    static constexpr qsizetype kMaxShaped = 1024;

private:
    struct Shaped {
        int width = -1;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::shared_ptr<QTextLayout> layout;  // one line, or none for an empty text
        qreal height = 0;                     // the line's, without leading
        qreal naturalWidth = 0;
    };
    const Shaped& LineFor(const QString& text, int width, const QPainter& painter,
                          const QFontMetrics& metrics) const;

    mutable QHash<QString, Shaped> shaped_;
    mutable QFont font_;
};

}  // namespace tivor::windowing
