// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

namespace tivor::mainwindow {

// toPlainText() turns no-break spaces into spaces; the raw text keeps every character
// and only marks line breaks: Enter as a paragraph separator, Shift+Enter as a line
// separator. Both are stored as the newline any other reader of the file understands.
inline QString EditorText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace tivor::mainwindow
