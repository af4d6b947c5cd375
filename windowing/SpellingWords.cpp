// SPDX-License-Identifier: MIT
#include "SpellingWords.h"

#include <algorithm>

namespace tivor::windowing {

namespace {

enum class Kind { kOther, kLetter, kDigit, kJoiner };

// Sets *units to how far the caller must step: 2 for a surrogate pair, else 1. Half a pair on its
// own is returned as it is and ends up as kOther. at must lie within the text.
char32_t CodePointAt(QStringView text, qsizetype at, int* units) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    *units = 1;
    return c.unicode();
}

Kind KindOf(char32_t c) {
    // Combining marks count as letters, so an accent written as a character of its own does not
    // split its word.
    if (QChar::isLetter(c) || QChar::isMark(c)) return Kind::kLetter;
    if (QChar::isDigit(c)) return Kind::kDigit;
    if (c == u'\'' || c == u'\u2019' || c == u'-') return Kind::kJoiner;
    return Kind::kOther;
}

Kind KindAt(QStringView text, qsizetype at, int* units) {
    return KindOf(CodePointAt(text, at, units));
}

}  // namespace

TextSpan NextWord(QStringView text, qsizetype from) {
    qsizetype at = from;
    // Back to the start of a word that `from` falls in.
    while (at > 0 && at < text.size()) {
        int units = 1;
        // Steps over both halves of a surrogate pair, so that at does not land between them.
        const qsizetype before = text[at - 1].isLowSurrogate() && at >= 2 ? at - 2 : at - 1;
        if (KindAt(text, before, &units) == Kind::kOther) break;
        at = before;
    }
    while (at < text.size()) {
        int units = 1;
        Kind kind = KindAt(text, at, &units);
        // Joiners before a word are not part of it: "'tis" is checked as "tis".
        if (kind == Kind::kOther || kind == Kind::kJoiner) {
            at += units;
            continue;
        }
        const qsizetype start = at;
        qsizetype end = at;
        bool digit = false;
        while (end < text.size()) {
            kind = KindAt(text, end, &units);
            if (kind == Kind::kJoiner) {
                int next = 1;
                // A joiner stays in the word just between two letters, so a closing quote or a
                // dash ends it. end - 1 is valid, as a run starts with a letter or digit.
                if (end + 1 >= text.size() || KindAt(text, end + 1, &next) != Kind::kLetter ||
                    KindAt(text, end - 1, &next) != Kind::kLetter)
                    break;
            } else if (kind == Kind::kOther) {
                break;
            }
            digit = digit || kind == Kind::kDigit;
            end += units;
        }
        at = end;
        // Stepping back may have reached a word that ends at from: in "don't stop" from 5, "don't"
        // is found first and passed over, and {6, 4} is returned. A run with a digit is skipped
        // whole, so "A4" does not leave an "A" to check.
        if (end <= from || digit || end - start > kLongestCheckedWord) continue;
        return {start, end - start};
    }
    return {};
}

std::vector<TextSpan> MovedMarks(QStringView before, QStringView after,
                                 const std::vector<TextSpan>& marks) {
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype head =
        std::mismatch(before.begin(), before.begin() + shorter, after.begin()).first -
        before.begin();
    qsizetype tail = 0;
    // The tail may not reach into the head, or units would count twice: from "aa" to "aaa" the
    // head is 2 and the tail 0.
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype shift = after.size() - before.size();
    std::vector<TextSpan> moved;
    moved.reserve(marks.size());
    // A word the change runs up to keeps its mark while it is still a word of its own.
    const auto whole = [after](const TextSpan& mark) {
        int units = 1;
        // With "teh" marked, typing "n" after it leaves the mark in the shared head, but the word
        // is now "tehn", so the mark goes until the next check.
        return (mark.start == 0 || KindOf(after[mark.start - 1].unicode()) != Kind::kLetter) &&
               (mark.end() >= after.size() || KindAt(after, mark.end(), &units) == Kind::kOther);
    };
    for (const TextSpan& mark : marks) {
        // From "a teh cat" to "a big teh cat" the head is 2, the tail 7 and the shift 4, so the
        // mark {2, 3} lies in the tail and becomes {6, 3}. A mark in neither part becomes empty
        // and is dropped.
        const TextSpan at = mark.end() <= head ? mark
                            : mark.start >= before.size() - tail
                                ? TextSpan{mark.start + shift, mark.length}
                                : TextSpan{};
        if (at.length > 0 && whole(at)) moved.push_back(at);
    }
    return moved;
}

}  // namespace tivor::windowing
