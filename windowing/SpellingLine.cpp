// SPDX-License-Identifier: MIT
#include "SpellingLine.h"

#include "OneLine.h"
#include "SpellingChecker.h"
#include "SpellingHighlighter.h"
#include "SpellingMenu.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

namespace tivor::windowing {

namespace {

// QLineEdit's cursor rectangle starts this far before the cursor's own position.
constexpr int kCursorRectLead = 5;

// The wave is a zigzag that turns every 2 pixels, 1 above and 1 below y. Its last point is cut to
// right, so it does not run on under the next letter: from 10 to 15 it goes through 12, 14 and 15.
void DrawWave(QPainter& painter, qreal left, qreal right, qreal y) {
    constexpr qreal kHalfPeriod = 2;
    constexpr qreal kAmplitude = 1;
    QPainterPath wave(QPointF(left, y));
    bool up = true;
    for (qreal x = left + kHalfPeriod; x < right + kHalfPeriod; x += kHalfPeriod, up = !up)
        wave.lineTo(QPointF(qMin(x, right), y + (up ? -kAmplitude : kAmplitude)));
    painter.drawPath(wave);
}

// Where the box draws its cursor (QLineEdit tells input methods).
QRect CursorRect(const QLineEdit* box) {
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

}  // namespace

// The layer is a child of the box, so Qt deletes it along with the box. It draws over the box but
// takes neither mouse nor focus.
SpellingLine::SpellingLine(QLineEdit* box, std::shared_ptr<SpellingChecker> checker,
                           DictionaryHolds held)
    : QWidget(box), box_(box), checker_(std::move(checker)), held_(std::move(held)) {
    setObjectName(QStringLiteral("spellingMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(box->rect());
    pause_.setSingleShot(true);
    pause_.setInterval(SpellingHighlighter::kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &SpellingLine::Check);
    connect(box, &QLineEdit::textChanged, this, &SpellingLine::TextChanged);
    // The text scrolls with the cursor.
    connect(box, &QLineEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
    // Until the dictionary is in, every word is accepted and a check finds nothing, so the text is
    // checked again at once when it arrives.
    connect(checker_.get(), &SpellingChecker::Loaded, this, &SpellingLine::Check);
    connect(&checker_->Accepted(), &AcceptedWords::Added, this, &SpellingLine::Unmark);
    box->installEventFilter(this);
    // Text already in the box gave no textChanged to this layer, so it is taken in here and its
    // first check scheduled.
    TextChanged(box->text());
    show();
}

// The marks must be moved while text_ still holds the old text they were made on. Each change
// restarts the timer, so the check runs once, kPauseMs after the last one.
void SpellingLine::TextChanged(const QString& text) {
    marks_ = MovedMarks(text_, text, marks_);
    text_ = text;
    LayOut();
    update();
    pause_.start();
}

// All marks are made anew, in one go rather than in pieces; kCheckedChars bounds the time this
// takes.
void SpellingLine::Check() {
    marks_.clear();
    const QStringView checked = QStringView(text_).left(kCheckedChars);
    for (TextSpan word = NextWord(checked, 0); word.length > 0;
         word = NextWord(checked, word.end())) {
        const QString found = text_.mid(word.start, word.length);
        // held_ may be empty, and calling an empty std::function throws, hence the test before the
        // call.
        if (!checker_->Accepts(found) && !(held_ && held_(found))) marks_.push_back(word);
    }
    update();
}

// Takes away each mark on exactly this word, case included, without checking the rest of the text
// again.
void SpellingLine::Unmark(const QString& word) {
    const auto kept = std::remove_if(marks_.begin(), marks_.end(), [&](const TextSpan& mark) {
        return QStringView(text_).mid(mark.start, mark.length) == word;
    });
    marks_.erase(kept, marks_.end());
    update();
}

// Must run after each change of text_ or of the box's font, as XOf measures in this layout.
// Without wrapping, the whole text stays on the one line that XOf reads.
void SpellingLine::LayOut() {
    layout_.setText(text_.left(kCheckedChars));
    layout_.setFont(box_->font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.beginLayout();
    layout_.createLine();
    layout_.endLayout();
}

// The layout knows nothing of how far the box has scrolled, so places are measured from the
// cursor, whose place in the box is known. With the cursor drawn at 100 and standing at 70 in the
// layout, a position at 40 there is drawn at 70.
qreal SpellingLine::XOf(qsizetype position) const {
    const QTextLine line = layout_.lineAt(0);
    const int cursor = int(qMin<qsizetype>(box_->cursorPosition(), layout_.text().size()));
    const qreal cursorX = CursorRect(box_).x() + kCursorRectLead;
    return cursorX + line.cursorToX(int(position)) - line.cursorToX(cursor);
}

void SpellingLine::paintEvent(QPaintEvent*) {
    if (marks_.empty() || !layout_.lineCount()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 1));
    // Within the box's frame.
    painter.setClipRect(rect().adjusted(2, 2, -2, -2));
    const QFontMetricsF metrics(box_->font());
    // From the top of the cursor down to the baseline, then to where the font puts an underline,
    // and one pixel lower.
    const qreal y = CursorRect(box_).y() + metrics.ascent() + metrics.underlinePos() + 1;
    for (const TextSpan& mark : marks_) {
        const qreal left = XOf(mark.start), right = XOf(mark.end());
        // Words scrolled out of sight on either side are skipped.
        if (right < 0 || left > width()) continue;
        DrawWave(painter, left, right, y);
    }
}

// Returning false lets the box handle the event as usual; a context menu event is held back when
// ShowMenu has shown a menu itself.
bool SpellingLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return false;
    switch (event->type()) {
        case QEvent::Resize:
            setGeometry(box_->rect());
            break;
        case QEvent::FontChange:
            // Marks are positions in the text and stay valid in another font; their widths on
            // screen do not.
            LayOut();
            update();
            break;
        case QEvent::ContextMenu:
            return ShowMenu(static_cast<QContextMenuEvent*>(event));
        default:
            break;
    }
    return false;
}

// On a marked word (under the mouse, or at the cursor for the menu key) the spelling entries
// come first; elsewhere the box's own menu is left to show.
bool SpellingLine::ShowMenu(QContextMenuEvent* event) {
    const qsizetype at = event->reason() == QContextMenuEvent::Mouse
                             ? box_->cursorPositionAt(event->pos())
                             : box_->cursorPosition();
    const auto mark = std::find_if(marks_.begin(), marks_.end(), [at](const TextSpan& m) {
        // Both ends count, so a cursor right behind the last letter is still on the word: a mark
        // of 3 letters from 4 is hit from 4 to 7.
        return m.start <= at && at <= m.end();
    });
    if (mark == marks_.end()) return false;
    QMenu* menu = OneLineMenu(box_);
    if (!menu) return false;
    // Copied, because popup returns at once and marks_ can change while the menu is open.
    const TextSpan span = *mark;
    const QString word = text_.mid(span.start, span.length);
    QLineEdit* box = box_;
    std::function<void(const QString&)> replace;
    if (!box->isReadOnly())
        replace = [box, span, word](const QString& suggestion) {
            // The text may have changed since the menu opened; the suggestion goes in only if the
            // same word still stands there.
            if (box->text().mid(span.start, span.length) != word) return;
            // Inserting over a selection keeps the box's undo history, which setText would clear.
            box->setSelection(int(span.start), int(span.length));
            box->insert(suggestion);
        };
    AddSpellingEntries(menu, box_, word, *checker_, replace);
    menu->popup(event->globalPos());
    return true;
}

}  // namespace tivor::windowing
