// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tivor::exchange {

// The text encodings a words file may come in besides UTF-8.
// UTF-16 is known by its byte-order mark. Windows-1252, what older Windows spreadsheets
// write, carries no mark: it is only ever read when the user chose it.

// Whether the bytes open with a UTF-16 byte-order mark (either order).
bool HasUtf16Mark(QByteArrayView bytes);

// UTF-16 text after its byte-order mark, as UTF-8; false when it is not valid UTF-16 (an odd
// number of bytes, a lone surrogate).
bool Utf8FromUtf16(QByteArrayView withMark, QByteArray* utf8);

// Windows-1252 text as UTF-8. Every byte has a meaning: the five the code page leaves
// unassigned read as the C1 controls of the same value, as Windows itself reads them.
QByteArray Utf8FromWindows1252(QByteArrayView bytes);

}  // namespace tivor::exchange
