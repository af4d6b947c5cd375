// SPDX-License-Identifier: MIT
#include "InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tivor::windowing {

namespace {

// Mouse moves, hover, paint and timer events are not listed, so the window goes on redrawing
// during the hold.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A filter on the application sees events before their receivers do, so child widgets need no
// filters of their own.
InputHold::InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }

InputHold::~InputHold() { qApp->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    if (!IsInput(event->type()) || !watched->isWidgetType()) return false;
    // True drops the event. window() gives the nearest top-level widget, so a button inside the
    // window matches, while a dialog parented to it is its own window and does not.
    return static_cast<QWidget*>(watched)->window() == window_;
}

}  // namespace tivor::windowing
