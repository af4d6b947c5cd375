/*
 * Turns Enter on a button into a click, through an event filter installed on that button.
 */
#include "EnterPresses.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tivor::windowing {

namespace {

class EnterFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Enter with Shift,
        // Ctrl or Alt is left to the button.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter) return false;
        // Qt offers a key as ShortcutOverride first; accepting it makes the key arrive as the
        // KeyPress that clicks below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // ours, not a shortcut's
            return true;
        }
        button->click();
        return true;
    }
};

}  // namespace

// The button is the filter's parent and deletes it.
void PressOnEnter(QAbstractButton* button) { button->installEventFilter(new EnterFilter(button)); }

}  // namespace tivor::windowing
