// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace tivor::windowing {

// A stretch of a text, in UTF-16 units: a word to check, or one marked misspelled.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan& other) const {
        return start == other.start && length == other.length;
    }
};

// Whether the dictionary being edited holds a word: such a word is never marked.
using DictionaryHolds = std::function<bool(const QString& word)>;

// Longer words are never checked (nor marked): no language has them, and the checker's
// own buffers are bounded.
constexpr qsizetype kLongestCheckedWord = 100;

// The next word to check that ends after `from`, or an empty span when none does. A word is
// a run of letters (with their combining marks), kept whole across an apostrophe or hyphen
// between two letters ("don't", "anak-anak"). A run that holds a digit (a code, a number) or
// is longer than kLongestCheckedWord is skipped.
TextSpan NextWord(QStringView text, qsizetype from);

// Marks made on `before`, moved to where they stand in `after`: what the two share at their
// start and end keeps its marks, unless the change joined a mark's word to another; a mark
// within the changed stretch goes (its word is checked again).
std::vector<TextSpan> MovedMarks(QStringView before, QStringView after,
                                 const std::vector<TextSpan>& marks);

}  // namespace tivor::windowing
