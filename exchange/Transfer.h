// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"
#include "Records.h"

#include <QString>

#include <functional>
#include <vector>

namespace tivor::exchange {

// Told how far a long transfer has come; returning false cancels it. It is called inside
// the store's transaction: it must not run an event loop.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// How a transfer ended: error is empty when it went through (or was cancelled).
struct [[nodiscard]] Outcome {
    QString error;
    bool cancelled = false;
    bool changedElsewhere = false;  // another file took the dictionary's place: nothing written
    std::size_t count = 0;          // words written or added
    std::vector<qint64> addedIds;   // an import's: the Id of each word added, in the plan's order

    bool ok() const { return error.isEmpty() && !cancelled; }
};

// A file's words, read and checked, ready to be added.
struct ImportPlan {
    std::vector<store::NewEntry> entries;
    std::size_t skipped = 0;  // rows without a word
    QString error;            // "words.csv, line 12: a quoted field is not closed"
};

// Reads a CSV or tab-separated file, by its name's ending (FormatFor).
ImportPlan ReadImport(const QString& path);

// Adds the plan's words to the dictionary in one transaction: all or nothing.
Outcome Import(store::Dictionary& dictionary, const ImportPlan& plan, const Progress& progress);

// Writes every word of the dictionary, in listing order, to a CSV or tab-separated file (by
// its name's ending). The file appears whole or not at all; an existing one is replaced.
Outcome ExportTo(store::Dictionary& dictionary, const QString& path, const Progress& progress);

}  // namespace tivor::exchange
