// SPDX-License-Identifier: MIT
#pragma once

#include "WordIndex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tivor::store {

// The rows of one refill: positions into the index it was made from, which it keeps alive.
struct Listing {
    std::shared_ptr<const WordIndex> index;
    bool all = true;        // every word of the index, in order
    RowNumbers rows;        // otherwise these index rows
    bool meanings = false;  // the search looked in the meanings too

    std::size_t size() const { return !index ? 0 : all ? index->size() : rows.size(); }
    std::size_t IndexRow(std::size_t i) const { return all ? i : rows[i]; }
    qint64 IdAt(std::size_t i) const { return index->IdAt(IndexRow(i)); }
    QByteArrayView WordAt(std::size_t i) const { return index->WordAt(IndexRow(i)); }
};

}  // namespace tivor::store
