// SPDX-License-Identifier: MIT
#include "Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace tivor::windowing {

namespace {

QMargins KnownFrame(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QPoint WholeOnItsScreen(QWidget* window, QPoint designedTopLeft, QMargins frame) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return designedTopLeft;
    return KeepWhole(designedTopLeft, window->size().grownBy(frame), screen->availableGeometry());
}

// A window manager tells the frame it puts round a window only after the window is shown,
// when the window was placed already with a guess. At the first event after that which finds
// the frame known (the window manager's move of the window, its first paint, its activation),
// the window is placed again with the real frame, once, and the filter goes: a window the user
// moves afterwards stays where they put it.
//
// State: designed_ is the designed top-left corner of the frame.
class PlaceAgain : public QObject {
public:
    PlaceAgain(QWidget* window, QPoint designed) : QObject(window), designed_(designed) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isVisible()) return false;
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Paint:
            case QEvent::WindowActivate:
                break;
            default:
                return false;
        }
        const QMargins frame = KnownFrame(window);
        if (frame.isNull()) return false;
        window->removeEventFilter(this);
        deleteLater();
        // After the event: a move from inside a paint or a move is the window system's to
        // take in first.
        QMetaObject::invokeMethod(
            window,
            [window, designed = designed_, frame] {
                const QPoint topLeft = WholeOnItsScreen(window, designed, frame);
                if (window->pos() != topLeft) window->move(topLeft);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPoint designed_;
};

}  // namespace

QPoint KeepWhole(QPoint designedTopLeft, QSize outerSize, QRect available) {
    auto fit = [](int wanted, int extent, int start, int room) {
        return qMax(start, qMin(wanted, start + room - extent));
    };
    return {fit(designedTopLeft.x(), outerSize.width(), available.left(), available.width()),
            fit(designedTopLeft.y(), outerSize.height(), available.top(), available.height())};
}

QMargins FrameMargins(QWidget* window) {
    const QMargins known = KnownFrame(window);
    if (!known.isNull()) return known;
    // Window managers draw title bars of 20-32 pixels; a border of a few.
    const int title = qMax(32, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    return {4, title, 4, 4};
}

void PlaceWhole(QWidget* window, QPoint designedTopLeft) {
    // The final size is known once the layout has run.
    if (window->layout()) window->layout()->activate();
    window->adjustSize();
    const bool guessed = KnownFrame(window).isNull();
    window->move(WholeOnItsScreen(window, designedTopLeft, FrameMargins(window)));
    if (guessed) window->installEventFilter(new PlaceAgain(window, designedTopLeft));
}

}  // namespace tivor::windowing
