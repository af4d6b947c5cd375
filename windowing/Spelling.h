// SPDX-License-Identifier: MIT
#pragma once

#include "SpellingWords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace tivor::windowing {

// Spelling marked in a window's text boxes while it is on: each box checked in its own
// language (a hunspell dictionary's name, such as en_US), its misspelled words drawn with
// the red wave, and the box's context menu on such a word offering the dictionary's
// suggestions, "Add to Dictionary" and "Ignore". A language with no dictionary found is not
// checked. Words the dictionary being edited holds (`holds`) are never marked.
//
// State: boxes_ are the boxes checked, each with its language and, while on_, the object
// that marks it (a child of the box, gone when it is turned off).
class Spelling : public QObject {
    Q_OBJECT
public:
    Spelling(QObject* parent, DictionaryHolds holds);

    void Check(QPlainTextEdit* box, const QString& language);
    void Check(QLineEdit* box, const QString& language);
    void SetOn(bool on);
    bool On() const { return on_; }

private:
    struct Box {
        QPointer<QPlainTextEdit> text;
        QPointer<QLineEdit> line;
        QString language;
        QPointer<QObject> marker;
    };
    void Start(Box& box);

    DictionaryHolds holds_;
    std::vector<Box> boxes_;
    bool on_ = false;
};

}  // namespace tivor::windowing
