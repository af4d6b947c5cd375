// SPDX-License-Identifier: MIT
#include "WordIndex.h"

#include "CorePool.h"
#include "Fold.h"
#include "Scan.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

namespace tivor::store {

namespace {

constexpr char kEndOfKey = '\xFF';

// One row's part of the digest: the word's hash and the Id, mixed (splitmix64's finaliser).
std::uint64_t RowDigest(qint64 id, QByteArrayView word) {
    std::uint64_t x = std::uint64_t(qHashBits(word.data(), std::size_t(word.size()), 0)) ^
                      (std::uint64_t(id) * 0x9E3779B97F4A7C15u);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// Words sort by their folded form without surrounding spaces; equal words by Id, which is
// the order they were added in. Searches still see the spaces.
bool KeyLess(QByteArrayView a, qint64 idA, QByteArrayView b, qint64 idB) {
    const int c = TrimSpaces(a).compare(TrimSpaces(b), Qt::CaseSensitive);
    return c != 0 ? c < 0 : idA < idB;
}

}  // namespace

QByteArrayView WordIndex::keyAt(std::size_t row) const {
    return QByteArrayView(keys_.constData() + keyStart_[row],
                          keyStart_[row + 1] - keyStart_[row] - 1);
}

QByteArrayView WordIndex::storedAt(std::size_t row) const {
    return QByteArrayView(words_.constData() + wordStart_[row],
                          wordStart_[row + 1] - wordStart_[row]);
}

QByteArrayView WordIndex::wordAt(std::size_t row) const { return TrimSpaces(storedAt(row)); }

std::size_t WordIndex::rowOf(qint64 id) const {
    return static_cast<std::size_t>(std::find(ids_.begin(), ids_.end(), id) - ids_.begin());
}

void WordIndex::Append(qint64 id, QByteArrayView key, QByteArrayView word) {
    if (keyStart_.empty()) keyStart_.push_back(0);
    if (wordStart_.empty()) wordStart_.push_back(0);
    ids_.push_back(id);
    keys_.append(key);
    keys_.append(kEndOfKey);
    keyStart_.push_back(static_cast<std::uint32_t>(keys_.size()));
    words_.append(word);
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

// Folds every word into keys_, a stretch of rows on each core, then lays the stretches end
// to end: folding is most of the time it takes to read a large dictionary.
void WordIndex::FoldAll() {
    const std::size_t n = size();
    struct Stretch {
        std::size_t begin = 0, end = 0;
        QByteArray keys;
        std::vector<std::uint32_t> ends;  // of each key in `keys`, after its end byte
        std::uint64_t digest = 0;
    };
    std::vector<Stretch> stretches(CorePool::Instance().cores());
    std::atomic<std::size_t> used{0};
    ForRangesOnAllCores(n, 20000, [&](std::size_t begin, std::size_t end) {
        Stretch& mine = stretches[used++];
        mine.begin = begin;
        mine.end = end;
        mine.keys.reserve(wordStart_[end] - wordStart_[begin] + qsizetype(end - begin) + 64);
        mine.ends.reserve(end - begin);
        for (std::size_t row = begin; row < end; ++row) {
            mine.digest += RowDigest(ids_[row], storedAt(row));
            AppendFoldKey(storedAt(row), &mine.keys);
            mine.keys.append(kEndOfKey);
            mine.ends.push_back(static_cast<std::uint32_t>(mine.keys.size()));
        }
    });
    stretches.resize(used);
    std::sort(stretches.begin(), stretches.end(),
              [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
    keys_.clear();
    keyStart_.assign(1, 0);
    keyStart_.reserve(n + 1);
    qsizetype total = 0;
    digest_ = 0;
    for (const Stretch& s : stretches) {
        total += s.keys.size();
        digest_ += s.digest;
    }
    keys_.reserve(total);
    for (Stretch& s : stretches) {
        const auto base = static_cast<std::uint32_t>(keys_.size());
        keys_.append(s.keys);
        for (std::uint32_t e : s.ends) keyStart_.push_back(base + e);
        s.keys = QByteArray();
    }
}

bool WordIndex::InOrder() const {
    for (std::size_t row = 1; row < size(); ++row)
        if (KeyLess(keyAt(row), ids_[row], keyAt(row - 1), ids_[row - 1])) return false;
    return true;
}

// Rows arrive in the database's NOCASE order, which is ours for plain ASCII words without
// surrounding blanks. Those rows are kept where they are (the rare one out of place set
// aside), only the others are sorted, and the two runs are merged: a million words cost a
// sort of the few hundred thousand that are not plain ASCII, not of all of them.
std::shared_ptr<const WordIndex> WordIndex::Sorted() const {
    auto less = [this](std::uint32_t a, std::uint32_t b) {
        return KeyLess(keyAt(a), ids_[a], keyAt(b), ids_[b]);
    };
    std::vector<std::uint32_t> kept, misfits;
    kept.reserve(size());
    for (std::uint32_t row = 0; row < size(); ++row) {
        const QByteArrayView key = keyAt(row);
        const bool plain = !key.isEmpty() && key.front() != ' ' && key.back() != ' ' &&
                           std::all_of(key.begin(), key.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!plain) {
            misfits.push_back(row);
        } else if (kept.empty() || !less(row, kept.back())) {
            kept.push_back(row);
        } else if (kept.size() >= 2 && !less(row, kept[kept.size() - 2])) {
            misfits.push_back(kept.back());  // the one before was out of place
            kept.back() = row;
        } else {
            misfits.push_back(row);
        }
    }
    // The sort compares trimmed keys set out once, not trimmed again at every comparison, and
    // their first eight bytes as one number, so that most comparisons never touch the text.
    struct Item {
        std::uint64_t prefix;
        QByteArrayView key;
        qint64 id;
        std::uint32_t row;
    };
    auto itemFor = [this](std::uint32_t row) {
        const QByteArrayView key = TrimSpaces(keyAt(row));
        std::uint64_t prefix = 0;
        for (qsizetype i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        return Item{prefix, key, ids_[row], row};
    };
    // Keys whose first eight bytes differ are in the order of those bytes (a shorter key is
    // padded with zeros, which sorts it first, as a comparison of the text would).
    auto itemLess = [](const Item& a, const Item& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const int c = a.key.compare(b.key, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a.id < b.id;
    };
    std::vector<Item> items;
    items.reserve(misfits.size());
    for (std::uint32_t row : misfits) items.push_back(itemFor(row));
    SortOnAllCores(items, itemLess);
    std::vector<std::uint32_t> order;
    order.reserve(size());
    auto k = kept.begin();
    for (const Item& item : items) {
        while (k != kept.end() && itemLess(itemFor(*k), item)) order.push_back(*k++);
        order.push_back(item.row);
    }
    order.insert(order.end(), k, kept.end());

    // Every row's place in the new storage is known up front, so the rows are copied on all
    // cores at once.
    const std::size_t n = order.size();
    auto sorted = std::make_shared<WordIndex>();
    sorted->digest_ = digest_;
    sorted->maxId_ = maxId_;
    sorted->ids_.resize(n);
    sorted->keyStart_.resize(n + 1);
    sorted->wordStart_.resize(n + 1);
    sorted->keyStart_[0] = sorted->wordStart_[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t row = order[i];
        sorted->keyStart_[i + 1] = sorted->keyStart_[i] + (keyStart_[row + 1] - keyStart_[row]);
        sorted->wordStart_[i + 1] = sorted->wordStart_[i] + (wordStart_[row + 1] - wordStart_[row]);
    }
    sorted->keys_.resize(sorted->keyStart_[n]);
    sorted->words_.resize(sorted->wordStart_[n]);
    char* keys = sorted->keys_.data();
    char* words = sorted->words_.data();
    ForRangesOnAllCores(n, 50000, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t row = order[i];
            sorted->ids_[i] = ids_[row];
            std::memcpy(keys + sorted->keyStart_[i], keys_.constData() + keyStart_[row],
                        keyStart_[row + 1] - keyStart_[row]);
            std::memcpy(words + sorted->wordStart_[i], words_.constData() + wordStart_[row],
                        wordStart_[row + 1] - wordStart_[row]);
        }
    });
    return sorted;
}

WordIndex::Builder::Builder(std::size_t expectedRows, qsizetype expectedBytes)
    : index_(std::make_shared<WordIndex>()) {
    index_->ids_.reserve(expectedRows);
    index_->words_.reserve(expectedBytes);
    index_->keyStart_.reserve(expectedRows + 1);
    index_->wordStart_.reserve(expectedRows + 1);
    index_->keyStart_.push_back(0);
    index_->wordStart_.push_back(0);
}

// Words are kept as stored, blanks and all: wordAt trims them, the keys are folded from them.
void WordIndex::Builder::Add(qint64 id, QByteArrayView word) {
    index_->ids_.push_back(id);
    index_->words_.append(word);
    index_->wordStart_.push_back(static_cast<std::uint32_t>(index_->words_.size()));
}

std::shared_ptr<const WordIndex> WordIndex::Builder::Finish() {
    index_->FoldAll();
    if (!index_->ids_.empty())
        index_->maxId_ = *std::max_element(index_->ids_.begin(), index_->ids_.end());
    // Rows usually arrive in the database index's order, which matches ours for ASCII.
    std::shared_ptr<const WordIndex> done =
        index_->InOrder() ? std::shared_ptr<const WordIndex>(index_) : index_->Sorted();
    index_ = std::make_shared<WordIndex>();
    return done;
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
    index->digest_ = digest_ + RowDigest(id, word);
    index->maxId_ = qMax(maxId_, id);
    return index;
}

std::shared_ptr<const WordIndex> WordIndex::WithRemoved(qint64 id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    auto index = std::make_shared<WordIndex>();
    index->ids_.reserve(size());
    index->keyStart_.reserve(size() + 1);
    index->wordStart_.reserve(size() + 1);
    index->keys_.reserve(keys_.size());
    index->words_.reserve(words_.size());
    const std::size_t at = static_cast<std::size_t>(found - ids_.begin());
    index->AppendRows(*this, 0, at);
    if (found != ids_.end()) index->AppendRows(*this, at + 1, size());
    index->digest_ = found != ids_.end() ? digest_ - RowDigest(id, storedAt(at)) : digest_;
    index->maxId_ = maxId_;
    if (index->keyStart_.empty()) index->keyStart_.push_back(0);
    if (index->wordStart_.empty()) index->wordStart_.push_back(0);
    return index;
}

std::shared_ptr<const WordIndex> WordIndex::WithAdded(const WordIndex& added) const {
    auto index = std::make_shared<WordIndex>();
    index->ids_.reserve(size() + added.size());
    index->keyStart_.reserve(size() + added.size() + 1);
    index->wordStart_.reserve(size() + added.size() + 1);
    index->keys_.reserve(keys_.size() + added.keys_.size());
    index->words_.reserve(words_.size() + added.words_.size());
    std::size_t from = 0;
    for (std::size_t row = 0; row < added.size(); ++row) {
        const std::size_t at = LowerBound(added.keyAt(row), added.ids_[row]);
        index->AppendRows(*this, from, at);
        index->AppendRows(added, row, row + 1);
        from = at;
    }
    index->AppendRows(*this, from, size());
    if (index->keyStart_.empty()) index->keyStart_.push_back(0);
    if (index->wordStart_.empty()) index->wordStart_.push_back(0);
    index->digest_ = digest_ + added.digest_;
    index->maxId_ = qMax(maxId_, added.maxId_);
    return index;
}

namespace {

// Offsets at and after `from` move by `by` bytes.
void Shift(std::vector<std::uint32_t>& starts, std::size_t from, std::int64_t by) {
    for (std::size_t i = from; i < starts.size(); ++i)
        starts[i] = static_cast<std::uint32_t>(starts[i] + by);
}

}  // namespace

void WordIndex::InsertInPlace(qint64 id, QByteArrayView word) {
    digest_ += RowDigest(id, word);
    maxId_ = qMax(maxId_, id);
    QByteArray key = FoldKey(word);
    const std::size_t at = LowerBound(key, id);
    key.append(kEndOfKey);
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(at), id);
    keys_.insert(keyStart_[at], key);
    keyStart_.insert(keyStart_.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                     static_cast<std::uint32_t>(keyStart_[at] + key.size()));
    Shift(keyStart_, at + 2, key.size());
    words_.insert(wordStart_[at], word);
    wordStart_.insert(wordStart_.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                      static_cast<std::uint32_t>(wordStart_[at] + word.size()));
    Shift(wordStart_, at + 2, word.size());
}

void WordIndex::RemoveInPlace(qint64 id) {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) return;
    const std::size_t row = static_cast<std::size_t>(found - ids_.begin());
    digest_ -= RowDigest(id, storedAt(row));
    const std::uint32_t keyBytes = keyStart_[row + 1] - keyStart_[row];
    const std::uint32_t wordBytes = wordStart_[row + 1] - wordStart_[row];
    ids_.erase(found);
    keys_.remove(keyStart_[row], keyBytes);
    keyStart_.erase(keyStart_.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    Shift(keyStart_, row + 1, -std::int64_t{keyBytes});
    words_.remove(wordStart_[row], wordBytes);
    wordStart_.erase(wordStart_.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    Shift(wordStart_, row + 1, -std::int64_t{wordBytes});
}

RowNumbers WordIndex::Find(QByteArrayView foldedTerm) const {
    RowNumbers rows;
    const std::size_t n = size();
    if (foldedTerm.isEmpty()) {
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }
    RowsContainingOnAllCores({keys_.constData(), keyStart_.data(), n, kEndOfKey}, foldedTerm.data(),
                             static_cast<std::size_t>(foldedTerm.size()), &rows);
    return rows;
}

}  // namespace tivor::store
