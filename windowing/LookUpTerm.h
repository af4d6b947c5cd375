// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace tivor::windowing {

// The most a term handed to the window may hold, in characters: a word or a short phrase;
// more is cut.
constexpr int kLookUpTermMax = 100;

// What the search box is given from outside the window (the command line, a selection):
// the first line of the text, with the spaces at its ends taken off, cut to
// kLookUpTermMax characters without splitting a character in two.
QString LookUpTerm(const QString& text);

// What the command line asks for, beside a plain start.
struct LookUpRequest {
    bool fromSelection = false;  // --selection: the selected text is the term
    QString term;                // the words given, joined by spaces (empty: none given)
};

// Reads the arguments after the program's name. Anything given that is not --selection is
// a word to look up: a plain start is given nothing.
LookUpRequest ReadLookUpArguments(const QStringList& arguments);

}  // namespace tivor::windowing
