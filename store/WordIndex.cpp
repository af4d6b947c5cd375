#include "WordIndex.h"

#include "Fold.h"
#include "Scan.h"

#include <algorithm>
#include <numeric>

namespace tivor::store {

namespace {

constexpr char kEndOfKey = '\xFF';

// Words sort as they are listed, without their surrounding spaces; equal words by Id,
// which is the order they were added in. Searches still see the spaces.
bool KeyLess(QByteArrayView a, qint64 idA, QByteArrayView b, qint64 idB) {
    const int c = TrimSpaces(a).compare(TrimSpaces(b), Qt::CaseSensitive);
    return c != 0 ? c < 0 : idA < idB;
}

}  // namespace

QByteArrayView WordIndex::keyAt(std::size_t row) const {
    return QByteArrayView(keys_.constData() + keyStart_[row],
                          keyStart_[row + 1] - keyStart_[row] - 1);
}

QByteArrayView WordIndex::wordAt(std::size_t row) const {
    return QByteArrayView(words_.constData() + wordStart_[row],
                          wordStart_[row + 1] - wordStart_[row]);
}

void WordIndex::Append(qint64 id, QByteArrayView key, QByteArrayView word) {
    if (keyStart_.empty()) keyStart_.push_back(0);
    if (wordStart_.empty()) wordStart_.push_back(0);
    ids_.push_back(id);
    keys_.append(key);
    keys_.append(kEndOfKey);
    keyStart_.push_back(static_cast<std::uint32_t>(keys_.size()));
    const QByteArrayView shown = TrimSpaces(word);
    words_.append(shown);
    wordStart_.push_back(static_cast<std::uint32_t>(words_.size()));
}

void WordIndex::AppendRows(const WordIndex& from, std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    if (keyStart_.empty()) keyStart_.push_back(0);
    if (wordStart_.empty()) wordStart_.push_back(0);
    ids_.insert(ids_.end(), from.ids_.begin() + begin, from.ids_.begin() + end);
    const std::uint32_t keyShift = static_cast<std::uint32_t>(keys_.size()) - from.keyStart_[begin];
    const std::uint32_t wordShift =
        static_cast<std::uint32_t>(words_.size()) - from.wordStart_[begin];
    keys_.append(from.keys_.constData() + from.keyStart_[begin],
                 from.keyStart_[end] - from.keyStart_[begin]);
    words_.append(from.words_.constData() + from.wordStart_[begin],
                  from.wordStart_[end] - from.wordStart_[begin]);
    for (std::size_t row = begin + 1; row <= end; ++row) {
        keyStart_.push_back(from.keyStart_[row] + keyShift);
        wordStart_.push_back(from.wordStart_[row] + wordShift);
    }
}

std::shared_ptr<const WordIndex> WordIndex::Build(std::vector<Entry> entries) {
    std::vector<QByteArray> keys;
    keys.reserve(entries.size());
    qsizetype keyBytes = 0;
    qsizetype wordBytes = 0;
    for (const Entry& e : entries) {
        keys.push_back(FoldKey(QByteArrayView(e.word)));
        keyBytes += keys.back().size() + 1;
        wordBytes += e.word.size();
    }
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    auto less = [&](std::uint32_t a, std::uint32_t b) {
        return KeyLess(keys[a], entries[a].id, keys[b], entries[b].id);
    };
    // Rows usually arrive in the database index's order, which matches ours for ASCII.
    if (!std::is_sorted(order.begin(), order.end(), less))
        std::sort(order.begin(), order.end(), less);

    auto index = std::make_shared<WordIndex>();
    index->ids_.reserve(entries.size());
    index->keyStart_.reserve(entries.size() + 1);
    index->wordStart_.reserve(entries.size() + 1);
    index->keys_.reserve(keyBytes);
    index->words_.reserve(wordBytes);
    index->keyStart_.push_back(0);
    index->wordStart_.push_back(0);
    for (std::uint32_t i : order) index->Append(entries[i].id, keys[i], entries[i].word);
    return index;
}

std::size_t WordIndex::LowerBound(QByteArrayView key, qint64 id) const {
    std::size_t lo = 0;
    std::size_t hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (KeyLess(keyAt(mid), ids_[mid], key, id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::shared_ptr<const WordIndex> WordIndex::WithInserted(qint64 id, QByteArrayView word) const {
    const QByteArray key = FoldKey(word);
    const std::size_t at = LowerBound(key, id);
    auto index = std::make_shared<WordIndex>();
    index->ids_.reserve(size() + 1);
    index->keyStart_.reserve(size() + 2);
    index->wordStart_.reserve(size() + 2);
    index->keys_.reserve(keys_.size() + key.size() + 1);
    index->words_.reserve(words_.size() + word.size());
    index->AppendRows(*this, 0, at);
    index->Append(id, key, word);
    index->AppendRows(*this, at, size());
    return index;
}

std::shared_ptr<const WordIndex> WordIndex::WithRemoved(qint64 id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    auto index = std::make_shared<WordIndex>();
    const std::size_t at = static_cast<std::size_t>(found - ids_.begin());
    index->AppendRows(*this, 0, at);
    if (found != ids_.end()) index->AppendRows(*this, at + 1, size());
    if (index->keyStart_.empty()) index->keyStart_.push_back(0);
    if (index->wordStart_.empty()) index->wordStart_.push_back(0);
    return index;
}

std::vector<std::uint32_t> WordIndex::Find(QByteArrayView foldedTerm) const {
    std::vector<std::uint32_t> rows;
    const std::size_t n = size();
    if (foldedTerm.isEmpty()) {
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }
    // Room for every row up front: pages are only touched as rows are found, and a term
    // that matches most words never pays for the vector growing.
    rows.reserve(n);
    const char* base = keys_.constData();
    const char* end = base + keys_.size();
    const std::uint32_t* starts = keyStart_.data();
    std::size_t row = 0;
    for (const char* p = base; p < end;) {
        const char* hit = FindBytes(p, end, foldedTerm.data(), foldedTerm.size());
        if (hit == end) break;
        const auto offset = static_cast<std::uint32_t>(hit - base);
        // Hits ascend, so the row only moves forward: a few steps for dense hits,
        // a binary search for a jump over many rows.
        std::size_t steps = 0;
        while (starts[row + 1] <= offset && steps < 8) ++row, ++steps;
        if (starts[row + 1] <= offset)
            row = static_cast<std::size_t>(std::upper_bound(starts + row, starts + n + 1, offset) -
                                           starts) -
                  1;
        rows.push_back(static_cast<std::uint32_t>(row));
        p = base + starts[row + 1];
        ++row;
        if (row >= n) break;
    }
    return rows;
}

}  // namespace tivor::store
