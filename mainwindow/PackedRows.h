// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tivor::mainwindow {

// Rows exactly as stored, as the window's history keeps them: every word and meaning back to
// back in one buffer, with each row's Id and the lengths of its two values, so that the two
// million rows of an import take their bytes and 16 more each (a vector of Rows took two
// allocations a row and four times the room). Rows of many megabytes are put out of memory
// into a temporary file of their own (PutAway), read back and checked when Undo or Redo
// needs them, so that memory comes back to what the words need while an import can still
// be undone or redone.
class PackedRows {
public:
    using Row = store::Dictionary::Row;

    PackedRows() = default;
    PackedRows(std::initializer_list<Row> rows);
    void Reserve(std::size_t rows, qsizetype bytes);
    void Add(const Row& row);  // only while in memory

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    // The first row, of rows in memory (one row never goes out of it).
    qint64 FirstId() const { return held_.ids.front(); }
    Row First() const;
    // The rows again, each value exactly as added (a NULL one null, an empty one empty);
    // false, with why, when their temporary file can no longer be read as it was written.
    bool Unpacked(std::vector<Row>* rows, QString* error) const;
    // The row known by the Id `was` is known by `now` from here on.
    void Renumber(qint64 was, qint64 now);
    // Rows of more than this many bytes go out of memory when put away.
    static constexpr qsizetype kMostHeld = 8 << 20;
    // Puts large rows out of memory, into a temporary file; rows that stay small, or for
    // which no temporary file can be written (a full disk), stay in memory.
    void PutAway();

private:
    struct Packed {
        std::vector<qint64> ids;             // each row's Id
        std::vector<std::uint32_t> lengths;  // each row's word's and meaning's byte counts
        QByteArray bytes;                    // each row's word then its meaning
    };
    class PutAwayFile;

    std::size_t rows_ = 0;                     // how many rows, wherever they are
    Packed held_;                              // the rows, while in memory
    std::shared_ptr<const PutAwayFile> file_;  // else the file holding them
};

}  // namespace tivor::mainwindow
