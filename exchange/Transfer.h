// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"
#include "Records.h"
#include "Tbx.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tivor::exchange {

// Told how far a long transfer has come; returning false cancels it. It is called inside
// the store's transaction: it must not run an event loop. An import asks it last with
// done == total, right before its commit: true there lets the words go in.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// How a transfer ended: error is empty when it went through (or was cancelled).
struct [[nodiscard]] Outcome {
    QString error;
    bool cancelled = false;
    bool changedElsewhere = false;  // another file took the dictionary's place: nothing written
    std::size_t count = 0;          // words written or added
    std::size_t skipped = 0;        // words of an import left out as already there
    // An import's: the Id of each word added, in the order of the entries added (the plan's,
    // without those skipped).
    std::vector<qint64> addedIds;
    std::vector<store::NewEntry> added;  // and the entries themselves, row for row

    bool Ok() const { return error.isEmpty() && !cancelled; }
};

// A file's words, read and checked, ready to be added.
struct ImportPlan {
    std::vector<store::NewEntry> entries;
    std::size_t skipped = 0;  // rows without a word
    std::size_t joined = 0;   // words that held line breaks, now spaces: a word is one line
    QByteArray columnNames;   // a lone first field ("kata") taken as a column name, left out
    FileNotes notes;          // further columns, bytes read as Windows-1252
    QString error;            // "words.csv, line 12: a quoted field is not closed"
    bool notUtf8 = false;     // the error is that the text is not UTF-8
    // Per entry, whether the dictionary holds it already (MarkStored); empty
    // when not looked up.
    std::vector<bool> stored;
    // A glossary's: what it holds that no entry keeps ("4 terms in de"), the languages of a
    // TBX file, whether the user must choose two of them (ReadImport again with the two),
    // and the two taken.
    QStringList leftOut;
    QStringList languages;
    bool chooseLanguages = false;
    TbxLanguages taken;

    std::size_t StoredCount() const;
};

// Reads a CSV or tab-separated file, a TBX glossary, or a StarDict or dictd dictionary, by its
// name's ending (FormatFor). A TBX file's terms are taken in the two languages given, else in
// those it names (see ReadTbx).
ImportPlan ReadImport(const QString& path, Encoding encoding = Encoding::Utf8,
                      const TbxLanguages* languages = nullptr);
// The records of a file read whole into the plan, or its error, naming the file.
void TakeRecords(const QString& fileName, ReadResult read, ImportPlan* plan);

// Marks in the plan (stored) which of its entries the file holds already, read on a
// connection of its own, so that it may run on another thread (store::FindStoredIn).
store::DbError MarkStored(const QString& file, ImportPlan* plan);
// Adds the plan's words in one transaction, all or nothing, on a connection of its own to the
// file (Dictionary::BeginWork), for another thread; its commit goes to that file alone (else
// nothing is added, and the error says why). With skipStored, the entries the plan marks as
// already there are left out. The window then takes the words in as its own
// (Dictionary::TakeInAdded).
Outcome ImportInto(const store::WorkFile& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress);
// The same for the file at a path as it is now (Dictionary::FileForWork).
Outcome ImportInto(const QString& file, const ImportPlan& plan, bool skipStored,
                   const Progress& progress);

// Writes every word of the dictionary, in listing order, to a CSV or tab-separated file (in
// the format given, else by its name's ending). The file appears whole or not at all; an
// existing one is replaced.
Outcome ExportTo(store::Dictionary& dictionary, const QString& path, const Progress& progress,
                 std::optional<Format> format = std::nullopt);
// The same on a connection of its own to the file (Dictionary::FileForReading), for another
// thread; expected is the number of words, for progress only.
Outcome ExportFrom(const QString& file, const QString& path, std::size_t expected,
                   const Progress& progress, std::optional<Format> format = std::nullopt);

}  // namespace tivor::exchange
