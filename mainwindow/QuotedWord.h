// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>

namespace tivor::mainwindow {

// A word as the status bar and the Alerts name it: 'beta', on one line, cut short when long.
inline QString QuotedWord(const QString& word) {
    QString shown = word;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (shown.size() > 30) shown = shown.left(29) + QChar(0x2026);
    return QStringLiteral("'%1'").arg(shown);
}

}  // namespace tivor::mainwindow
