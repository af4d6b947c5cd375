// SPDX-License-Identifier: MIT
#include "CellDelegate.h"

#include <QPainter>

namespace tivor::windowing {

// Each cell is drawn from a line of text that LineFor shapes once and keeps. paint fills the
// selection, sets pen and font, fetches the line and places it. The font must be set on the
// painter before LineFor is called, because LineFor compares the painter's font with the one its
// lines were shaped in.
void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QRectF room = option.rect.adjusted(3, 0, -3, 0);  // within kCellPadding
    const Shaped& line = LineFor(index.data(Qt::DisplayRole).toString(), int(room.width()),
                                 *painter, option.fontMetrics);
    // There is nothing to draw for an empty text, or when eliding left nothing.
    if (!line.layout) return;
    // Centred, and clipped where it overhangs the cell, as drawText places one line.
    const QPointF at(room.x(), room.y() + (room.height() - line.height) / 2);
    const bool clip = !room.contains(QRectF(at, QSizeF(line.naturalWidth, line.height)));
    if (clip) {
        painter->save();
        painter->setClipRect(room, Qt::IntersectClip);
    }
    // The colour comes from the pen, so selected and unselected cells share one shaped line.
    line.layout->lineAt(0).draw(painter, at);
    if (clip) painter->restore();
}

// The reference points into shaped_, so use it before the next call, which may insert or clear.
const CellDelegate::Shaped& CellDelegate::LineFor(const QString& text, int width,
                                                  const QPainter& painter,
                                                  const QFontMetrics& metrics) const {
    if (painter.font() != font_ || shaped_.size() >= kMaxShaped) {
        shaped_.clear();
        font_ = painter.font();
    }
    // A new text gets an entry of width -1, which matches no room of zero width or more, so it
    // goes on to be shaped. One width is kept per text: the same text in a cell of another width
    // replaces it.
    Shaped& shaped = shaped_[text];
    if (shaped.width == width && shaped.direction == painter.layoutDirection()) return shaped;
    shaped = Shaped();
    shaped.width = width;
    shaped.direction = painter.layoutDirection();
    // A word may hold line breaks or tabs; the list shows it on one line.
    QString line = text;
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    line = metrics.elidedText(line, Qt::ElideRight, width);
    // Width and direction are already stored, so the empty result is remembered too.
    if (line.isEmpty()) return shaped;
    shaped.layout = std::make_shared<QTextLayout>(line, font_);
    QTextOption option;
    option.setTextDirection(shaped.direction);
    option.setAlignment(Qt::AlignLeft);
    shaped.layout->setTextOption(option);
    // Keeps the shaping data after endLayout, so later draws need not shape the text again.
    shaped.layout->setCacheEnabled(true);
    shaped.layout->beginLayout();
    QTextLine laid = shaped.layout->createLine();
    laid.setLineWidth(0x01000000);  // unbounded: one line, as drawText lays it out
    laid.setPosition(QPointF(0, 0));
    shaped.layout->endLayout();
    shaped.height = laid.ascent() + laid.descent();
    shaped.naturalWidth = laid.naturalTextWidth();
    return shaped;
}

}  // namespace tivor::windowing
