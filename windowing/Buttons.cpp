// SPDX-License-Identifier: MIT
#include "Buttons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace tivor::windowing {

namespace {

// Changes how single buttons behave through event filters, without subclassing them. Each filter
// is a child of the button it watches, so it is destroyed with it. EnterFilter turns a key press
// into a click, and FocusMarkFilter takes over the paint event to draw on top of the button's own
// painting.
class EnterFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is ignored; Ctrl+Enter or
        // Shift+Enter passes through untouched.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter) return false;
        // Qt offers a key as ShortcutOverride first. Accepting it makes the key come back as a
        // plain KeyPress, which does the click.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // ours, not a shortcut's
            return true;
        }
        button->click();
        return true;
    }
};

class FocusMarkFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // painting_ lets a paint event that arrives during the button's own painting through, so
        // the filter does not nest.
        if (!button || event->type() != QEvent::Paint || painting_) return false;
        // The button paints itself first (QObject::event is public; this skips the filters),
        // then the mark goes on top.
        painting_ = true;
        static_cast<QObject*>(button)->event(event);
        painting_ = false;
        if (button->hasFocus()) {
            QPainter painter(button);
            painter.setPen(QPen(button->palette().color(QPalette::ButtonText), 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so -5
            // leaves the same four pixels free as on the left and top.
            painter.drawRect(button->rect().adjusted(4, 4, -5, -5));
        }
        // The button has already painted; passing the event on would paint it again over the mark.
        return true;
    }

private:
    bool painting_ = false;
};

}  // namespace

void PressOnEnter(QAbstractButton* button) { button->installEventFilter(new EnterFilter(button)); }

void MarkFocus(QAbstractButton* button) { button->installEventFilter(new FocusMarkFilter(button)); }

}  // namespace tivor::windowing
