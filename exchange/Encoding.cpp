// SPDX-License-Identifier: MIT
#include "Encoding.h"

#include <QStringDecoder>

namespace tivor::exchange {

namespace {

// 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool HasUtf16Mark(QByteArrayView bytes) {
    // FF FE marks the low byte first, FE FF the high byte first.
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool Utf8FromUtf16(QByteArrayView withMark, QByteArray* utf8) {
    const bool little = withMark.startsWith("\xFF\xFE");
    // Needs at least the two bytes of the mark, so callers check HasUtf16Mark first.
    const QByteArrayView body = withMark.sliced(2);
    if (body.size() % 2 != 0) return false;
    QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                          QStringConverter::Flag::Stateless);
    const QString text = decode(body);
    // Checked before converting, since toUtf8 would quietly put a substitute for a lone surrogate;
    // on failure *utf8 is left as it was.
    if (decode.hasError() || !QStringView(text).isValidUtf16()) return false;
    *utf8 = text.toUtf8();
    return true;
}

QByteArray Utf8FromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        // Unsigned first, as a plain char may be negative from 0x80 up. Byte 0x93 gives index 0x13
        // and so U+201C; 0xE9 lies past the table and stays U+00E9.
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text.toUtf8();
}

}  // namespace tivor::exchange
