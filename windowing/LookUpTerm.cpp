// SPDX-License-Identifier: MIT
#include "LookUpTerm.h"

namespace tivor::windowing {

// Cuts text from outside down to one search term. ReadLookUpArguments sorts out the --selection
// flag, joins the other arguments with spaces and passes them through LookUpTerm, so both sources
// obey the same limits.
QString LookUpTerm(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
        ++end;
    QString line = text.left(end).trimmed();
    if (line.size() > kLookUpTermMax) {
        qsizetype cut = kLookUpTermMax;
        // Never half of a character outside the Basic Multilingual Plane (an emoji, say).
        if (line[cut - 1].isHighSurrogate()) --cut;
        // Trimmed again because the cut may fall just after a space.
        line = line.left(cut).trimmed();
    }
    return line;
}

LookUpRequest ReadLookUpArguments(const QStringList& arguments) {
    LookUpRequest request;
    QStringList words;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--selection"))
            request.fromSelection = true;
        else
            words << argument;
    }
    request.term = LookUpTerm(words.join(QLatin1Char(' ')));
    return request;
}

}  // namespace tivor::windowing
