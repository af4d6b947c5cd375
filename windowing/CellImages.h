// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

namespace tivor::windowing {

// A report list's cells as drawn, kept by everything that decides their pixels, so that a
// cell shown again costs one copy of its pixels instead of drawing its text again: drawing
// the glyphs is most of a paint of the list, and the list shows the same cells again and
// again (the row numbers at every refill, the words when a term is taken back, all but one
// row after a scroll).
//
// A cell is drawn on an opaque background of the list's own colour, where it lies, so a copy
// comes out as the same pixels as drawing it in place; callers keep it only where that holds
// (a plain background, a whole device-pixel ratio).
//
// State: look_ is what is alike for every cell of a paint (font, palette, style, scale,
// direction, background); a paint in another look empties kept_. kept_ maps a cell (its
// text, size and state) to its drawing and the paint that last used it; paint_ counts the
// paints; after each paint kept_ is cut to the most recently used `capacity` cells.
// scratch_ is where new cells are drawn, kept for its paint engine.
class CellImages {
public:
    struct Look {
        QFont font;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        qreal ratio = 1;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QRgb background = 0;
        bool operator==(const Look& other) const;
    };
    struct Cell {
        QString text;
        QSize size;
        int state = 0;
        bool operator==(const Cell& other) const;
    };
    // Draws a cell whose rectangle is `rect` (its own size, anywhere) onto the painter.
    using Draw = std::function<void(QPainter& painter, const QRect& rect)>;

    void Begin(const Look& look);
    // The cell's drawing if kept, else null.
    const QImage* Find(const Cell& cell);
    // Notes a cell not kept, to be drawn by `draw` at the next DrawNew.
    void Want(const Cell& cell, Draw draw);
    // Draws the cells noted since Begin, keeps them, and hands them over in the order noted.
    QList<QImage> DrawNew();
    // Keeps the `capacity` most recently used cells.
    void End(qsizetype capacity);

private:
    struct Kept {
        QImage image;
        quint64 paint = 0;
    };
    struct Wanted {
        Cell cell;
        Draw draw;
    };
    friend size_t qHash(const Cell& cell, size_t seed);

    Look look_;
    QHash<Cell, Kept> kept_;
    QList<Wanted> wanted_;
    quint64 paint_ = 0;
    QImage scratch_;
};

size_t qHash(const CellImages::Cell& cell, size_t seed = 0);

}  // namespace tivor::windowing
