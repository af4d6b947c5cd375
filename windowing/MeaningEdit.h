// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

namespace tivor::windowing {

// The editor's meaning box, which must show any stored meaning at once. Qt lays out a
// paragraph whole, and a long run without a space (a pasted blob) costs it time that grows
// with the square of the run: a megabyte froze the window for most of a minute. So a text
// with such a run wraps anywhere, and a meaning too long to lay out at once shows its
// beginning only, read-only, while the whole of it is kept for Save.
//
// State: whole_ is the meaning in full while only its beginning is shown (null otherwise),
// and shownPart_ that beginning as the box holds it; showing_ is set while ShowMeaning itself
// changes the text, so that any other change of it (clear(), setPlainText()) lets the kept
// meaning go. A change of formats alone (the spelling's marks) tells of a change too, and
// keeps it.
class MeaningEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // Characters laid out at most (about 0.1 s of layout on a slow machine).
    static constexpr qsizetype kShownChars = 256 * 1024;

    explicit MeaningEdit(QWidget* parent = nullptr);

    void ShowMeaning(const QString& meaning);
    // The meaning as the user has it: in full when only its beginning is shown; otherwise
    // what the box holds, every character kept, line breaks as newlines.
    QString Meaning() const;
    // Whether only the beginning of the meaning is shown.
    bool ShowsPart() const { return !whole_.isNull(); }
    qsizetype WholeSize() const { return ShowsPart() ? whole_.size() : 0; }

private:
    void LetWholeGo();

    QString whole_;
    QString shownPart_;
    bool showing_ = false;
};

}  // namespace tivor::windowing
