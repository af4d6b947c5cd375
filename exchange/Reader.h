// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>

namespace tivor::exchange {

// Reads a whole file's bytes. UTF-8 with or without a byte-order mark, CRLF or LF.
// CSV: fields separated by the comma, semicolon or tab the first line uses most, quoted
// with "" inside quotes; a header row Word,Meaning or Kata,Artinya (any case) is left out;
// a single column gives words with empty meanings; further columns are ignored.
// TSV: one entry a line, word and meaning split at the first tab, \n \t \r and \\ inside
// a value read back; "#key:value" header lines at the top are left out.
ReadResult ReadRecords(const QByteArray& bytes, Format format);

}  // namespace tivor::exchange
