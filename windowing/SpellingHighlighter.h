// SPDX-License-Identifier: MIT
#pragma once

#include "SpellingWords.h"

#include <QSyntaxHighlighter>
#include <QTimer>

#include <memory>
#include <vector>

namespace tivor::windowing {

class SpellingChecker;

// Marks a text box's misspelled words with the red wave, without ever holding up a key:
// a paragraph that changed keeps its other marks where they were and is checked again once
// the typing pauses, a few thousand characters per turn of the event loop, so that even a
// meaning of hundreds of thousands of characters is checked in pieces between keys.
//
// State: checker_ says which words are misspelled and held_ which ones the dictionary holds
// (never marked); pause_ waits for the typing to pause; turn_ runs the next piece of the
// check. Each paragraph keeps what was checked of it in its user data (see BlockMarks in
// the .cpp).
class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Characters checked per turn of the event loop.
    static constexpr qsizetype kCharsPerTurn = 4000;
    // How long the typing pauses before a check.
    static constexpr int kPauseMs = 250;

    SpellingHighlighter(std::shared_ptr<SpellingChecker> checker, DictionaryHolds held,
                        QTextDocument* document);

    // The marked word at a place of the document (an empty span when none is there).
    TextSpan MarkAt(const QTextBlock& block, qsizetype inBlock) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    void Schedule();
    void CheckPiece();
    void CheckAgain();  // every paragraph, once the dictionary is in
    // A word now accepted loses its marks at once.
    void Unmark(const QString& word);

    std::shared_ptr<SpellingChecker> checker_;
    DictionaryHolds held_;
    QTimer pause_;
    QTimer turn_;
};

}  // namespace tivor::windowing
