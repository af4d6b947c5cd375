// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>
#include <QString>

#include <cstddef>

namespace tivor::mainwindow {

// "1 word", "10,296 words": a count as the window's messages show it.
inline QString CountText(std::size_t n, const char* one, const char* many) {
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)) + QLatin1Char(' ') +
           QLatin1String(n == 1 ? one : many);
}

}  // namespace tivor::mainwindow
