// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tivor::exchange {

// Writes records into a growing buffer, to be flushed to a file as it fills.
// CSV: a byte-order mark (spreadsheet programs then read the accents), the header row
// Word,Meaning (Word;Meaning with semicolons), CRLF between records, fields with the
// separator, " CR or LF quoted (and fields with surrounding blanks, which some readers would
// drop). Values are written exactly: no escaping of leading = + - @, since this is data for
// programs, not a spreadsheet.
// TSV: "#separator:tab", "#html:false" and "#columns:Word<TAB>Meaning" lines, then one
// entry a line, line breaks, tabs and backslashes in a value written as \n, \r, \t, \\,
// and a word's leading # as \#.
class Writer {
public:
    explicit Writer(Format format);
    void Add(QByteArrayView word, QByteArrayView meaning);  // UTF-8, as stored
    QByteArray& Buffer() { return out_; }

private:
    void Field(QByteArrayView value, bool atLineStart);
    Format format_;
    QByteArray out_;
};

}  // namespace tivor::exchange
