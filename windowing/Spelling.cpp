// SPDX-License-Identifier: MIT
#include "Spelling.h"

#include "SpellingChecker.h"
#include "SpellingHighlighter.h"
#include "SpellingLine.h"
#include "SpellingMenu.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace tivor::windowing {

namespace {

// A text box's highlighter, and the spelling entries of its context menu on a marked word:
// the menu comes to the box's viewport from the mouse and to the box itself from the menu key.
class TextMarker : public SpellingHighlighter {
public:
    // The base class is built before the members, so it must get a copy of checker; only checker_,
    // set last, may take it by move.
    TextMarker(QPlainTextEdit* box, std::shared_ptr<SpellingChecker> checker, DictionaryHolds holds)
        : SpellingHighlighter(checker, std::move(holds), box->document()),
          box_(box),
          checker_(std::move(checker)) {
        // As a child of the box the marker goes when the box does, and Spelling's pointer to it
        // then turns null.
        setParent(box);
        // Filters go by themselves with their object.
        box->installEventFilter(this);
        box->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu || !box_ ||
            (watched != box_ && watched != box_->viewport()))
            return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // Both the word lookup and the standard menu need viewport coordinates, so a position
        // given relative to the box is mapped first.
        const QPoint at =
            watched == box_ ? box_->viewport()->mapFrom(box_, menuEvent->pos()) : menuEvent->pos();
        // The menu key says nothing about where the mouse is, so the word at the text cursor is
        // meant.
        const QTextCursor cursor = menuEvent->reason() == QContextMenuEvent::Mouse
                                       ? box_->cursorForPosition(at)
                                       : box_->textCursor();
        const QTextBlock block = cursor.block();
        const TextSpan mark = MarkAt(block, cursor.position() - block.position());
        // Off a marked word the event goes on, and the box shows its usual menu.
        if (mark.length == 0) return false;
        QMenu* menu = box_->createStandardContextMenu(at);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString word = block.text().mid(mark.start, mark.length);
        std::function<void(const QString&)> replace;
        // For a read-only box replace stays empty.
        if (!box_->isReadOnly())
            replace = [box = box_, block, mark, word](const QString& suggestion) {
                // The menu stays open while the program runs on, so the box or block may be gone
                // by the time a suggestion is chosen. The text may have changed too: with the
                // block at 100 and a mark of 3 characters from 4, positions 104 to 107 are
                // replaced only if they still hold the same word.
                if (!box || !block.isValid()) return;
                QTextCursor c(block);
                c.setPosition(block.position() + int(mark.start));
                c.setPosition(block.position() + int(mark.end()), QTextCursor::KeepAnchor);
                if (c.selectedText() == word) c.insertText(suggestion);
            };
        AddSpellingEntries(menu, box_, word, *checker_, replace);
        // popup returns at once, which is why the menu deletes itself on closing; returning true
        // keeps the box from opening a second one.
        menu->popup(menuEvent->globalPos());
        return true;
    }

private:
    QPointer<QPlainTextEdit> box_;
    std::shared_ptr<SpellingChecker> checker_;
};

}  // namespace

Spelling::Spelling(QObject* parent, DictionaryHolds holds)
    : QObject(parent), holds_(std::move(holds)) {}

void Spelling::Check(QPlainTextEdit* box, const QString& language) {
    boxes_.push_back({box, nullptr, language, nullptr});
    if (on_) Start(boxes_.back());
}

void Spelling::Check(QLineEdit* box, const QString& language) {
    boxes_.push_back({nullptr, box, language, nullptr});
    if (on_) Start(boxes_.back());
}

void Spelling::SetOn(bool on) {
    // Starting twice would put a second marker on each box and lose track of the first.
    if (on == on_) return;
    on_ = on;
    for (Box& box : boxes_) {
        if (on)
            Start(box);
        else
            delete box.marker.data();  // its marks go with it
    }
}

void Spelling::Start(Box& box) {
    // For keeps only a weak pointer, so boxes of one language share a checker just as long as
    // something holds it. A box deleted since Check has both pointers null and gets no marker.
    std::shared_ptr<SpellingChecker> checker = SpellingChecker::For(box.language);
    if (box.text)
        box.marker = new TextMarker(box.text, checker, holds_);
    else if (box.line)
        box.marker = new SpellingLine(box.line, checker, holds_);
}

}  // namespace tivor::windowing
