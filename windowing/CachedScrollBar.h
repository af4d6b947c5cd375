// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QScrollBar>
#include <QStyle>

class QStyleOptionSlider;

namespace tivor::windowing {

// A scroll bar that keeps its last drawing and shows it again while its look stays the
// same. A list refilled at every keystroke changes its scroll bar's range each time, yet the
// handle mostly stays where it was, at the top and at its least length; and drawing a
// style's gradients over a tall bar is among the dearest parts of the repaint (the raster
// engine hands every fill taller than about a hundred lines to its thread pool).
//
// Only the bar at rest is kept: under the mouse, with a button down, or in a style whose
// bars fade, it is drawn afresh each time, as any scroll bar is.
//
// State: kept_ holds the last two drawings, the newer first, each with the look it was drawn
// for; a drawing not yet made is null. Two, because a list's horizontal bar takes turns
// between two widths as the vertical one comes and goes.
class CachedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // All a style draws a bar from, with the handle by where it lands rather than by the
    // values behind it.
    struct Look {
        QSize size;
        qreal ratio = 0;
        QRect handle;
        QStyle::State state;
        bool atStart = false, atEnd = false, upsideDown = false;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look& other) const;
    };
    bool AtRest() const;

    struct Drawing {
        Look look;
        QPixmap pixmap;
    };
    const QPixmap& DrawingFor(const Look& look, const QStyleOptionSlider& option);

    Drawing kept_[2];
};

}  // namespace tivor::windowing
