// SPDX-License-Identifier: MIT
#include "CachedScrollBar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>
#include <utility>

namespace tivor::windowing {

CachedScrollBar::CachedScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

bool CachedScrollBar::Look::operator==(const Look& o) const {
    return size == o.size && ratio == o.ratio && handle == o.handle && state == o.state &&
           atStart == o.atStart && atEnd == o.atEnd && upsideDown == o.upsideDown &&
           palette == o.palette && style == o.style && direction == o.direction;
}

bool CachedScrollBar::AtRest() const {
    // With no pointer over it and no button held, no part of the bar is hovered or pressed,
    // and the style is handed what QScrollBar itself would hand it. A bar drawn across
    // device pixels, at a fractional scale, is not kept: a copy would not land on the same
    // pixels.
    const qreal ratio = devicePixelRatioF();
    return !underMouse() && QGuiApplication::mouseButtons() == Qt::NoButton &&
           !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) &&
           ratio == std::floor(ratio);
}

void CachedScrollBar::paintEvent(QPaintEvent* event) {
    if (!AtRest()) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    Look look;
    look.size = size();
    look.ratio = devicePixelRatioF();
    look.handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.state = option.state;
    look.atStart = option.sliderPosition == option.minimum;
    look.atEnd = option.sliderPosition == option.maximum;
    look.upsideDown = option.upsideDown;
    look.palette = option.palette.cacheKey();
    look.style = style();
    look.direction = option.direction;
    QPainter(this).drawPixmap(0, 0, DrawingFor(look, option));
}

const QPixmap& CachedScrollBar::DrawingFor(const Look& look, const QStyleOptionSlider& option) {
    if (!kept_[0].pixmap.isNull() && kept_[0].look == look) return kept_[0].pixmap;
    std::swap(kept_[0], kept_[1]);
    if (!kept_[0].pixmap.isNull() && kept_[0].look == look) return kept_[0].pixmap;
    QPixmap pixmap(size() * look.ratio);
    pixmap.setDevicePixelRatio(look.ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // As a painter on the widget itself starts.
    painter.setPen(palette().color(foregroundRole()));
    painter.setBrush(palette().brush(backgroundRole()));
    painter.setFont(font());
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    painter.end();
    kept_[0] = {look, pixmap};
    return kept_[0].pixmap;
}

}  // namespace tivor::windowing
