// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>

namespace tivor::exchange {

// Reads a whole file's bytes: UTF-8 with or without a byte-order mark, UTF-16 or UTF-32 with
// one or without (known by their NUL bytes), or, when asked, UTF-8 with stray bytes of
// Windows-1252; lines end in CRLF, LF or a lone CR. A file of NUL bytes, or with NUL bytes
// where text has none (a picture, a database), is refused, and so is a line holding a control
// character below the tab: nothing of the kind reaches a word or meaning.
// CSV: fields separated by the comma, semicolon or tab the first line uses most, quoted
// with "" inside quotes; a header row Word,Meaning or Kata,Artinya (any case; its further
// fields name the further columns) is left out; a single column gives words with empty
// meanings; further columns are set aside in the notes (FileNotes::further).
// TSV: one entry a line, fields split at tabs, \n \t \r and \\ inside a value read back,
// and \# opening a line; a flashcard program's "#key:value" header lines at the top are left
// out ("#columns:" names the columns, so no first row is taken as names).
// A row whose word is empty or only blanks (of any kind) is left out and counted.
ReadResult ReadRecords(const QByteArray& bytes, Format format, Encoding encoding = Encoding::Utf8);

// What the file's further columns become: "Each line has 5 columns: the first is taken as the
// word, the second as the meaning; the other 3 (address, city, zip) are left out" (or, kept,
// "added to the meaning, each under its name"). Empty when no row has a value past the second.
QString ColumnsNote(const FileNotes& notes);

// A meaning with its row's further columns (FileNotes::further) on lines after it.
QByteArray JoinedMeaning(const QByteArray& meaning, const QByteArray& further);

// Joins each row's further columns to its meaning; entries are the records', one for one.
template <class Entries>
void KeepFurtherColumns(Entries& entries, FileNotes& notes) {
    if (notes.further.size() != entries.size() || notes.kept) return;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].meaning = JoinedMeaning(entries[i].meaning, notes.further[i]);
    notes.kept = true;
}

}  // namespace tivor::exchange
