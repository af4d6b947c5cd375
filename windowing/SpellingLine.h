// SPDX-License-Identifier: MIT
#pragma once

#include "SpellingWords.h"

#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QLineEdit;

namespace tivor::windowing {

class SpellingChecker;

// The red wave under a single-line box's misspelled words, drawn by a see-through layer over
// the box, which keeps its own look, keys and menu; and the spelling entries at the top of
// that menu on a marked word. The words are checked once the typing pauses; a line longer
// than kCheckedChars is checked in its beginning only.
//
// State: text_ is the box's text the marks are for, marks_ its misspelled words (moved along
// while the typing has not paused); layout_ lays text_ out as the box does, to find where a
// word is drawn; pause_ waits for the typing to pause.
class SpellingLine : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kCheckedChars = 10000;

    SpellingLine(QLineEdit* box, std::shared_ptr<SpellingChecker> checker, DictionaryHolds held);

    const std::vector<TextSpan>& Marks() const { return marks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged(const QString& text);
    void Check();
    void Unmark(const QString& word);
    void LayOut();
    bool ShowMenu(QContextMenuEvent* event);
    // Where the box draws the text's position, across.
    qreal XOf(qsizetype position) const;

    QLineEdit* box_;
    std::shared_ptr<SpellingChecker> checker_;
    DictionaryHolds held_;
    QString text_;
    std::vector<TextSpan> marks_;
    QTextLayout layout_;
    QTimer pause_;
};

}  // namespace tivor::windowing
