// SPDX-License-Identifier: MIT
#include "Placement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace tivor::windowing {

QPoint KeepWhole(QPoint designedTopLeft, QSize outerSize, QRect available) {
    auto fit = [](int wanted, int extent, int start, int room) {
        return qMax(start, qMin(wanted, start + room - extent));
    };
    return {fit(designedTopLeft.x(), outerSize.width(), available.left(), available.width()),
            fit(designedTopLeft.y(), outerSize.height(), available.top(), available.height())};
}

QMargins FrameMargins(QWidget* window) {
    const QWindow* handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    if (!known.isNull()) return known;
    // Window managers draw title bars of 20-32 pixels; a border of a few.
    const int title = qMax(32, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    return {4, title, 4, 4};
}

void PlaceWhole(QWidget* window, QPoint designedTopLeft) {
    QPoint topLeft = designedTopLeft;
    // The final size is known once the layout has run.
    if (window->layout()) window->layout()->activate();
    window->adjustSize();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        topLeft = KeepWhole(designedTopLeft, window->size().grownBy(FrameMargins(window)),
                            screen->availableGeometry());
    window->move(topLeft);  // the frame's top-left corner
}

}  // namespace tivor::windowing
