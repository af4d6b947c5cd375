// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tivor::exchange {

// The text encodings a words file may come in besides UTF-8, and files that are no text.
// UTF-16 and UTF-32 are known by their byte-order mark, or without one as text editors know
// them: by NUL bytes in every other (every fourth) place, where plain letters have them.
// Windows-1252, what older Windows spreadsheets write, carries no mark: it is only ever read
// when the user chose it.

// What the first bytes of a file say it holds.
enum class TextForm {
    Utf8,  // or anything else without NUL bytes: UTF-8 is checked later
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    NulBytes,  // nothing but NUL bytes
    Binary,    // NUL bytes where text has none: a picture, a program, a database
};

struct Sniffed {
    TextForm form = TextForm::Utf8;
    qsizetype markLength = 0;  // the byte-order mark's bytes, to be skipped
};

// Looks at the mark, or at the NUL bytes of the first 64 KiB.
Sniffed SniffText(QByteArrayView bytes);

// UTF-16 or UTF-32 text (without its mark) as UTF-8; false when it is not valid (a number of
// bytes the form cannot have, a lone surrogate, a value beyond Unicode).
bool Utf8FromWide(QByteArrayView text, TextForm form, QByteArray* utf8);

// Windows-1252 text as UTF-8. Every byte has a meaning: the five the code page leaves
// unassigned read as the C1 controls of the same value, as Windows itself reads them.
QByteArray Utf8FromWindows1252(QByteArrayView bytes);

// Text that is mostly UTF-8 with stray bytes of Windows-1252 (a file edited by two
// programs): each valid UTF-8 sequence stays as it is, each other byte is read as
// Windows-1252. A file all of Windows-1252 reads the same as by Utf8FromWindows1252, but for
// the rare pair of its letters that happens to spell a UTF-8 sequence ("Ã©").
QByteArray Utf8FromMixed(QByteArrayView bytes);

}  // namespace tivor::exchange
