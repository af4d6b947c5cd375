// SPDX-License-Identifier: MIT
#include "CellImages.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace tivor::windowing {

bool CellImages::Look::operator==(const Look& o) const {
    return palette == o.palette && style == o.style && ratio == o.ratio &&
           direction == o.direction && background == o.background && font == o.font;
}

bool CellImages::Cell::operator==(const Cell& o) const {
    return size == o.size && state == o.state && text == o.text;
}

size_t qHash(const CellImages::Cell& cell, size_t seed) {
    return qHashMulti(seed, cell.text, cell.size.width(), cell.size.height(), cell.state);
}

void CellImages::Begin(const Look& look) {
    if (!(look == look_)) {
        kept_.clear();
        look_ = look;
    }
    ++paint_;
    wanted_.clear();
}

const QImage* CellImages::Find(const Cell& cell) {
    const auto found = kept_.find(cell);
    if (found == kept_.end()) return nullptr;
    found->paint = paint_;
    return &found->image;
}

void CellImages::Want(const Cell& cell, Draw draw) { wanted_.append({cell, std::move(draw)}); }

QList<QImage> CellImages::DrawNew() {
    QList<QImage> drawn;
    if (wanted_.isEmpty()) return drawn;
    // One above another on the scratch image, each at a whole pixel, so that its text falls
    // on the device pixels as it would in place.
    int width = 0, height = 0;
    for (const Wanted& w : wanted_) {
        width = qMax(width, w.cell.size.width());
        height += w.cell.size.height();
    }
    const QSize pixels = QSize(width, height) * look_.ratio;
    if (scratch_.width() < pixels.width() || scratch_.height() < pixels.height())
        scratch_ = QImage(pixels.expandedTo(scratch_.size()), QImage::Format_ARGB32_Premultiplied);
    scratch_.setDevicePixelRatio(look_.ratio);
    QList<QRect> places;
    {
        QPainter painter(&scratch_);
        painter.setLayoutDirection(look_.direction);
        painter.setFont(look_.font);
        int y = 0;
        for (const Wanted& w : wanted_) {
            const QRect rect(QPoint(0, y), w.cell.size);
            y += rect.height();
            painter.save();
            painter.setClipRect(rect);
            painter.fillRect(rect, QColor::fromRgba(look_.background));
            w.draw(painter, rect);
            painter.restore();
            places.append(rect);
        }
    }
    for (qsizetype i = 0; i < wanted_.size(); ++i) {
        const QRect& r = places[i];
        QImage image = scratch_.copy(QRect(r.topLeft() * look_.ratio, r.size() * look_.ratio));
        // Every pixel is opaque, so the same bytes read as RGB32, which is copied where it is
        // drawn rather than blended.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        image.setDevicePixelRatio(look_.ratio);
        kept_.insert(wanted_[i].cell, {image, paint_});
        drawn.append(image);
    }
    wanted_.clear();
    return drawn;
}

void CellImages::End(qsizetype capacity) {
    if (kept_.size() <= capacity) return;
    std::vector<quint64> paints;
    paints.reserve(size_t(kept_.size()));
    for (const Kept& k : kept_) paints.push_back(k.paint);
    // The paint from which on cells stay: the capacity-th most recent use.
    const auto cut = paints.end() - capacity;
    std::nth_element(paints.begin(), cut, paints.end());
    const quint64 oldest = *cut;
    for (auto it = kept_.begin(); it != kept_.end();)
        it = it->paint < oldest ? kept_.erase(it) : std::next(it);
}

}  // namespace tivor::windowing
