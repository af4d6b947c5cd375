// SPDX-License-Identifier: MIT
#include "MeaningEdit.h"

#include <QTextOption>

namespace tivor::windowing {

namespace {

// Past this many characters without a place to break, words wrap anywhere.
constexpr qsizetype kLongestRun = 1000;

bool HasLongRun(const QString& text) {
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestRun) return true;
    }
    return false;
}

}  // namespace

MeaningEdit::MeaningEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_ || (ShowsPart() && document()->toRawText() == shownPart_)) return;
        LetWholeGo();
    });
}

void MeaningEdit::ShowMeaning(const QString& meaning) {
    showing_ = true;
    const bool part = meaning.size() > kShownChars;
    qsizetype shown = part ? kShownChars : meaning.size();
    if (part && meaning.at(shown - 1).isHighSurrogate()) --shown;  // never half a character
    const QString text = part ? meaning.left(shown) : meaning;
    // The old text goes first: a change of the wrap mode lays out again what the box holds,
    // and for a long run laid out anywhere that took seconds.
    clear();
    setWordWrapMode(HasLongRun(text) ? QTextOption::WrapAnywhere
                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setReadOnly(part);
    whole_ = part ? meaning : QString();
    setPlainText(text);
    shownPart_ = part ? document()->toRawText() : QString();
    showing_ = false;
}

QString MeaningEdit::Meaning() const {
    if (ShowsPart()) return whole_;
    // toPlainText() turns no-break spaces into spaces; the raw text keeps every character
    // and only marks line breaks: Enter as a paragraph separator, Shift+Enter as a line
    // separator. Both are stored as the newline any other reader of the file understands.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void MeaningEdit::LetWholeGo() {
    if (whole_.isNull() && !isReadOnly()) return;
    whole_ = QString();
    shownPart_ = QString();
    setReadOnly(false);
}

}  // namespace tivor::windowing
