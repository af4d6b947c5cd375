// SPDX-License-Identifier: MIT
#include "SpellingHighlighter.h"

#include "SpellingChecker.h"

#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>

#include <algorithm>

namespace tivor::windowing {

namespace {

// What was checked of one paragraph: marks are shown; they are the check of text when
// checked, and otherwise the marks of an earlier text moved along, while the check of this
// one has come as far as checkedTo and found what `found` holds.
struct BlockMarks : QTextBlockUserData {
    QString text;
    std::vector<TextSpan> marks;
    bool checked = false;
    qsizetype checkedTo = 0;
    std::vector<TextSpan> found;

    void StartAgain() {
        checked = false;
        checkedTo = 0;
        found.clear();
    }
};

BlockMarks* MarksOf(const QTextBlock& block) { return static_cast<BlockMarks*>(block.userData()); }

QTextCharFormat MarkFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

}  // namespace

SpellingHighlighter::SpellingHighlighter(std::shared_ptr<SpellingChecker> checker,
                                         DictionaryHolds held, QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)),
      checker_(std::move(checker)),
      held_(std::move(held)) {
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    connect(&pause_, &QTimer::timeout, this, &SpellingHighlighter::CheckPiece);
    connect(&turn_, &QTimer::timeout, this, &SpellingHighlighter::CheckPiece);
    connect(checker_.get(), &SpellingChecker::Loaded, this, &SpellingHighlighter::CheckAgain);
    connect(&checker_->Accepted(), &AcceptedWords::Added, this, &SpellingHighlighter::Unmark);
    setDocument(document);
    // What an earlier highlighter of the box left in its paragraphs is shown until checked.
    CheckAgain();
}

// Called by Qt for each paragraph that changed, before it is laid out again: only the
// marks already known are drawn here, the check itself waits for a pause.
void SpellingHighlighter::highlightBlock(const QString& text) {
    auto* data = static_cast<BlockMarks*>(currentBlockUserData());
    if (!data) {
        data = new BlockMarks;
        data->text = text;
        setCurrentBlockUserData(data);
        Schedule();
    } else if (data->text != text) {
        data->marks = MovedMarks(data->text, text, data->marks);
        data->text = text;
        data->StartAgain();
        Schedule();
    }
    static const QTextCharFormat format = MarkFormat();
    for (const TextSpan& mark : data->marks) setFormat(int(mark.start), int(mark.length), format);
}

void SpellingHighlighter::Schedule() {
    turn_.stop();
    pause_.start();
}

// One piece: the words of the first paragraphs still to check, up to kCharsPerTurn
// characters; a paragraph is drawn again once its check is whole.
void SpellingHighlighter::CheckPiece() {
    if (!checker_->Ready() || !document()) return;
    qsizetype budget = kCharsPerTurn;
    bool more = false;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        BlockMarks* data = MarksOf(block);
        if (!data || data->checked) continue;
        if (budget <= 0) {
            more = true;
            break;
        }
        const QString& text = data->text;
        qsizetype from = data->checkedTo;
        TextSpan word = NextWord(text, from);
        while (word.length > 0 && budget > 0) {
            const QString found = text.mid(word.start, word.length);
            if (!checker_->Accepts(found) && !(held_ && held_(found))) data->found.push_back(word);
            budget -= word.end() - from;
            from = word.end();
            word = NextWord(text, from);
        }
        if (word.length > 0) {
            data->checkedTo = from;
            more = true;
            break;
        }
        budget -= text.size() - from;
        data->marks = std::move(data->found);
        data->StartAgain();
        data->checked = true;
        rehighlightBlock(block);
    }
    if (more) turn_.start();
}

void SpellingHighlighter::CheckAgain() {
    if (!document()) return;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (BlockMarks* data = MarksOf(block)) data->StartAgain();
    Schedule();
}

void SpellingHighlighter::Unmark(const QString& word) {
    if (!document()) return;
    const auto isWord = [&](const QString& text) {
        return [&](const TextSpan& mark) {
            return QStringView(text).mid(mark.start, mark.length) == word;
        };
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        BlockMarks* data = MarksOf(block);
        if (!data) continue;
        auto& found = data->found;
        found.erase(std::remove_if(found.begin(), found.end(), isWord(data->text)), found.end());
        auto& marks = data->marks;
        const auto kept = std::remove_if(marks.begin(), marks.end(), isWord(data->text));
        if (kept == marks.end()) continue;
        marks.erase(kept, marks.end());
        rehighlightBlock(block);
    }
}

TextSpan SpellingHighlighter::MarkAt(const QTextBlock& block, qsizetype inBlock) const {
    if (const BlockMarks* data = MarksOf(block))
        for (const TextSpan& mark : data->marks)
            if (mark.start <= inBlock && inBlock <= mark.end()) return mark;
    return {};
}

}  // namespace tivor::windowing
