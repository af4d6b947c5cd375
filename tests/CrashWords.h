// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::test {

// The words the crash driver writes: each meaning is long enough to span several database
// pages and can be told apart from any other, so a half-written entry shows.
inline QString CrashWord(long n) { return QStringLiteral("w%1").arg(n, 9, 10, QLatin1Char('0')); }
inline QString CrashMeaning(long n) {
    return QStringLiteral("meaning of %1;").arg(n).repeated(100 + static_cast<int>(n % 400));
}

}  // namespace tivor::test
