// SPDX-License-Identifier: MIT
#include "Writer.h"

namespace tivor::exchange {

namespace {

// Only the separator in use counts: a;b stays bare when commas separate. The empty check must come
// first, as front() and back() need at least one byte.
bool NeedsQuotes(QByteArrayView value, char separator) {
    for (char c : value)
        if (c == separator || c == '"' || c == '\r' || c == '\n') return true;
    return !value.isEmpty() && (value.front() == ' ' || value.back() == ' ' ||
                                value.front() == '\t' || value.back() == '\t');
}

}  // namespace

// The header goes into the buffer here, so it precedes every record and is there even when none is
// added.
Writer::Writer(Format format) : format_(format) {
    if (format_ == Format::Csv)
        out_ = QByteArrayLiteral("\xEF\xBB\xBFWord,Meaning\r\n");
    else if (format_ == Format::CsvSemicolon)
        out_ = QByteArrayLiteral("\xEF\xBB\xBFWord;Meaning\r\n");
    else
        out_ = QByteArrayLiteral("#separator:tab\n#html:false\n#columns:Word\tMeaning\n");
}

void Writer::Field(QByteArrayView value, bool atLineStart) {
    if (format_ != Format::Tsv) {
        if (!NeedsQuotes(value, format_ == Format::Csv ? ',' : ';')) {
            out_.append(value);
            return;
        }
        out_.append('"');
        qsizetype from = 0;
        // Each pass copies up to and including a quote, then adds a second one: a"b comes out as
        // "a""b".
        for (qsizetype quote; (quote = value.indexOf('"', from)) >= 0; from = quote + 1)
            out_.append(value.sliced(from, quote + 1 - from)).append('"');  // doubled
        out_.append(value.sliced(from)).append('"');
        return;
    }
    // A word is first on its line: a leading # is spelled \# so that it never reads as a
    // header line ("#separator:tab").
    if (atLineStart && value.startsWith('#')) out_.append('\\');
    // Runs of plain text are copied whole; only the four special bytes are spelled out.
    qsizetype run = 0;
    // run marks the first byte not yet copied. For a, tab, b: the tab at 1 flushes a and appends
    // \t, run becomes 2, and b is copied after the loop. Going byte by byte cannot split a UTF-8
    // character, whose multibyte sequences hold no ASCII bytes.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const char* spelled = c == '\\'   ? "\\\\"
                              : c == '\t' ? "\\t"
                              : c == '\n' ? "\\n"
                              : c == '\r' ? "\\r"
                                          : nullptr;
        if (!spelled) continue;
        out_.append(value.sliced(run, i - run)).append(spelled);
        run = i + 1;
    }
    out_.append(value.sliced(run));
}

// Separator and line end are appended raw, past Field, which would quote or escape them.
void Writer::Add(QByteArrayView word, QByteArrayView meaning) {
    Field(word, true);
    out_.append(format_ == Format::Csv ? ',' : format_ == Format::CsvSemicolon ? ';' : '\t');
    Field(meaning, false);
    out_.append(format_ == Format::Tsv ? QByteArrayView("\n") : QByteArrayView("\r\n"));
}

}  // namespace tivor::exchange
