// SPDX-License-Identifier: MIT
#include "OneLine.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace tivor::windowing {

namespace {

// Unicode's mandatory breaks: LF, VT, FF, CR, NEL, LS, PS.
bool IsLineBreak(QChar c) {
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

bool HasLineBreak(const QString& text) {
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

// QLineEdit joins an insert to the typing just before and after it in one undo step; a move of
// the cursor, away and back, ends the step, as Qt's own paste does.
void EndUndoStep(QLineEdit* edit) {
    const int at = edit->cursorPosition();
    if (at == 0 || edit->hasSelectedText()) return;  // nothing to join, or the insert ends it
    edit->setCursorPosition(at - 1);
    edit->setCursorPosition(at);
}

void Insert(QLineEdit* edit, const QString& text) {
    EndUndoStep(edit);
    edit->insert(OneLine(text));
    EndUndoStep(edit);
}

void Paste(QLineEdit* edit, QClipboard::Mode mode) {
    if (edit->isReadOnly()) return;
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty() || edit->hasSelectedText()) Insert(edit, text);
}

class PasteFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return PasteKey(edit, static_cast<QKeyEvent*>(event));
            case QEvent::ContextMenu:
                ShowMenu(edit, static_cast<QContextMenuEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                return PasteSelection(edit, static_cast<QMouseEvent*>(event));
            case QEvent::Drop:
                return Drop(edit, static_cast<QDropEvent*>(event));
            default:
                return false;
        }
    }

private:
    static bool PasteKey(QLineEdit* edit, QKeyEvent* key) {
        if (!key->matches(QKeySequence::Paste) || edit->isReadOnly()) return false;
        // Shift+Ctrl+Insert pastes the selection on X11, as in QLineEdit.
        const bool selection = key->key() == Qt::Key_Insert &&
                               key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               QGuiApplication::clipboard()->supportsSelection();
        Paste(edit, selection ? QClipboard::Selection : QClipboard::Clipboard);
        return true;
    }

    static void ShowMenu(QLineEdit* edit, QContextMenuEvent* event) {
        if (QMenu* menu = OneLineMenu(edit)) menu->popup(event->globalPos());
    }

    // The middle button pastes the selection where it was pressed (the press put the cursor
    // there).
    static bool PasteSelection(QLineEdit* edit, QMouseEvent* event) {
        if (event->button() != Qt::MiddleButton || edit->isReadOnly() ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        edit->deselect();
        Paste(edit, QClipboard::Selection);
        return true;
    }

    // Text dragged from elsewhere; a drag within the box moves its own single line.
    static bool Drop(QLineEdit* edit, QDropEvent* event) {
        const QString text = event->mimeData()->text();
        if (edit->isReadOnly() || event->source() == edit || !HasLineBreak(text)) return false;
        edit->deselect();
        edit->setCursorPosition(edit->cursorPositionAt(event->position().toPoint()));
        Insert(edit, text);
        event->acceptProposedAction();
        return true;
    }
};

}  // namespace

QString OneLine(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsLineBreak(text[end - 1])) --end;
    QString line;
    line.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\r' && i + 1 < end && text[i + 1] == u'\n') continue;
        line += IsLineBreak(text[i]) ? QChar(u' ') : text[i];
    }
    return line;
}

void PasteAsOneLine(QLineEdit* edit) { edit->installEventFilter(new PasteFilter(edit)); }

// The box's own menu, its Paste entry ours.
QMenu* OneLineMenu(QLineEdit* edit) {
    QMenu* menu = edit->createStandardContextMenu();
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (QObject::disconnect(action, SIGNAL(triggered()), edit, SLOT(paste())))
            QObject::connect(action, &QAction::triggered, edit,
                             [edit] { Paste(edit, QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

}  // namespace tivor::windowing
