// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>

namespace tivor::exchange {

// Reads a whole file's bytes: UTF-8 with or without a byte-order mark, UTF-16 with one, or
// Windows-1252 when asked; lines end in CRLF, LF or a lone CR.
// CSV: fields separated by the comma, semicolon or tab the first line uses most, quoted
// with "" inside quotes; a header row Word,Meaning or Kata,Artinya (any case) is left out;
// a single column gives words with empty meanings; further columns are ignored.
// TSV: one entry a line, word and meaning split at the first tab, \n \t \r and \\ inside
// a value read back, and \# opening a line; a flashcard program's "#key:value" header lines
// at the top are left out ("#columns:" names the columns, so no first row is taken as names).
ReadResult ReadRecords(const QByteArray& bytes, Format format, Encoding encoding = Encoding::Utf8);

}  // namespace tivor::exchange
