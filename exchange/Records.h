// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <vector>

namespace tivor::exchange {

// One word with its meaning, exactly as a file or the dictionary holds it, UTF-8.
struct Record {
    QByteArray word;
    QByteArray meaning;
};

// The text formats: CSV (RFC 4180, for spreadsheets), the same with semicolons between the
// fields (for spreadsheets where the list separator is ";", as in Indonesian; read as CSV,
// which finds its separator) and tab-separated lines with backslash escapes (for flashcard
// programs).
// Glossary files beside them: TBX (TermBase eXchange, translation tools' form), StarDict (.ifo
// with its .idx and .dict or .dict.dz) and dictd (.index with its .dict or .dict.dz); the last
// is read only.
enum class Format { Csv, Tsv, CsvSemicolon, Tbx, StarDict, Dictd };

// How the bytes of a file are read: UTF-8 (or UTF-16 or UTF-32, found by themselves), or, when
// the user chose it for a file that is not UTF-8, its valid UTF-8 as such and every other
// byte as Windows-1252.
enum class Encoding { Utf8, Windows1252 };

// By the file name's ending: .tsv and .txt are tab-separated, .tbx TBX, .ifo StarDict, .index,
// .dict and .dz dictd; anything else CSV.
Format FormatFor(const QString& path);

// What a file held besides two columns of UTF-8, for the question before an import.
struct FileNotes {
    int columns = 0;                       // the most fields a row had, trailing empty ones aside
    bool evenColumns = true;               // every row had that many
    QList<QByteArray> furtherNames;        // of the columns past the second: a header row's names
    std::vector<QByteArray> further;       // per record: those columns as "name: value" lines;
                                           // empty when no row had any
    std::vector<std::size_t> windows1252;  // the records that hold bytes read as Windows-1252
    bool kept = false;  // the further columns were joined into the meanings (KeepFurtherColumns)
};

// What reading a file gave: the records, how many rows without a word were left out, or
// the first line that could not be read and why.
struct [[nodiscard]] ReadResult {
    std::vector<Record> records;
    std::size_t skipped = 0;  // rows with no word (empty, or only spaces)
    int errorLine = 0;        // 1-based; 0 when no line is to blame
    QString error;
    bool notUtf8 = false;    // the error is that the text is not UTF-8 (errorLine says where)
    QByteArray columnNames;  // the first row, when it was taken as column names and left out
    FileNotes notes;

    bool Ok() const { return error.isEmpty(); }
    // "line 12: a quoted field is not closed"; without a line when the file could not be read
    QString Message() const {
        return errorLine > 0 ? QStringLiteral("line %1: %2").arg(errorLine).arg(error) : error;
    }
};

}  // namespace tivor::exchange
