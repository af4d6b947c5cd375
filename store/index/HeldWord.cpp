// SPDX-License-Identifier: MIT
#include "HeldWord.h"

#include "Fold.h"

namespace tivor::store {

// Listing order is by each word's fold without its surrounding spaces.
bool HoldsWord(const WordIndex& index, const QString& word) {
    const QByteArray key = FoldKey(TrimSpaces(word));
    std::size_t lo = 0, hi = index.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (FoldKey(index.WordAt(mid)).compare(key, Qt::CaseSensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < index.size() && FoldKey(index.WordAt(lo)) == key;
}

}  // namespace tivor::store
