// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tivor::store {

// The search and sort key of a word: case-folded for every script and with accents
// removed, so "cafe" finds "Café" and "ÉTÉ" finds "été". Keys are valid UTF-8.
QByteArray FoldKey(QByteArrayView utf8);
QByteArray FoldKey(const QString& text);
// Appends FoldKey(utf8) to out. Safe on several threads at once.
void AppendFoldKey(QByteArrayView utf8, QByteArray* out);

// Whether every byte is plain ASCII; looked at eight bytes at a time.
bool IsAscii(QByteArrayView bytes);

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
QByteArrayView TrimSpaces(QByteArrayView utf8);
QString TrimSpaces(const QString& text);

}  // namespace tivor::store
