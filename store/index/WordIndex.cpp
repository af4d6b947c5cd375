// SPDX-License-Identifier: MIT
#include "WordIndex.h"

#include "CorePool.h"
#include "Fold.h"
#include "RawBuffer.h"
#include "ReturnMemory.h"
#include "RowDigest.h"
#include "Scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>

namespace tivor::store {

namespace {

constexpr char kEndOfKey = '\xFF';
// From this many rows on, laying out the meanings first gives the heaps' free room back.
constexpr std::size_t kTrimAfterRows = std::size_t{1} << 16;

void PrefetchBytes(QByteArrayView bytes) {
#if defined(__GNUC__)
    __builtin_prefetch(bytes.data());
    if (bytes.size() > 64) __builtin_prefetch(bytes.data() + 64);
#else
    Q_UNUSED(bytes);
#endif
}

// Words sort by their folded form without surrounding spaces; equal words by Id, which is
// the order they were added in. Searches still see the spaces.
bool KeyLess(QByteArrayView a, qint64 idA, QByteArrayView b, qint64 idB) {
    const int c = TrimSpaces(a).compare(TrimSpaces(b), Qt::CaseSensitive);
    return c != 0 ? c < 0 : idA < idB;
}

// A key that sorts where NOCASE puts it: plain ASCII, with no space at either end.
bool PlainKey(QByteArrayView key) {
    return !key.isEmpty() && key.front() != ' ' && key.back() != ' ' && IsAscii(key);
}

// A key's first eight bytes as one number, first byte highest, padded with zeros.
std::uint64_t KeyPrefix(QByteArrayView key) {
    unsigned char bytes[8] = {};
    if (!key.isEmpty())
        std::memcpy(bytes, key.data(), std::size_t(std::min<qsizetype>(key.size(), 8)));
    std::uint64_t prefix = 0;
    for (unsigned char b : bytes) prefix = prefix << 8 | b;
    return prefix;
}

// A row as the listing order compares it: its trimmed key set out once, not trimmed again at
// every comparison, and the key's first eight bytes as one number, so that most comparisons
// never touch the text.
struct SortItem {
    std::uint64_t prefix;
    QByteArrayView key;
    qint64 id;
    std::uint32_t row;
};

SortItem SortItemOf(QByteArrayView key, qint64 id, std::uint32_t row) {
    key = TrimSpaces(key);
    return SortItem{KeyPrefix(key), key, id, row};
}

// Keys whose first eight bytes differ are in the order of those bytes (a shorter key is
// padded with zeros, which sorts it first, as a comparison of the text would).
bool SortItemLess(const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int c = a.key.compare(b.key, Qt::CaseSensitive);
    return c != 0 ? c < 0 : a.id < b.id;
}

}  // namespace

QByteArrayView WordIndex::KeyAt(std::size_t row) const {
    return QByteArrayView(keys_.constData() + keyStart_[row],
                          keyStart_[row + 1] - keyStart_[row] - 1);
}

QByteArrayView WordIndex::StoredAt(std::size_t row) const {
    return QByteArrayView(words_.constData() + wordStart_[row],
                          wordStart_[row + 1] - wordStart_[row]);
}

QByteArrayView WordIndex::WordAt(std::size_t row) const { return TrimSpaces(StoredAt(row)); }

std::size_t WordIndex::RowOf(qint64 id) const {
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
// to end: folding is most of the time it takes to read a large dictionary. A dictionary
// folded in one stretch keeps it as it is, not a copy.
bool WordIndex::FoldAll() {
    const std::size_t n = size();
    struct Stretch {
        std::size_t begin = 0, end = 0;
        QByteArray keys;
        UnsetVector<std::uint32_t> starts;  // where each key in `keys` begins, and the end
        std::uint64_t digest = 0;
        bool tooLarge = false;  // its keys passed kMostBytes: the rest was not folded
    };
    std::vector<Stretch> stretches(CorePool::Instance().Cores());
    std::atomic<std::size_t> used{0};
    ForRangesOnAllCores(n, 20000, [&](std::size_t begin, std::size_t end) {
        Stretch& mine = stretches[used++];
        mine.begin = begin;
        mine.end = end;
        mine.keys.reserve(wordStart_[end] - wordStart_[begin] + qsizetype(end - begin) + 64);
        mine.starts.reserve(end - begin + 1);
        mine.starts.push_back(0);
        for (std::size_t row = begin; row < end; ++row) {
            mine.digest += RowDigest(ids_[row], StoredAt(row));
            AppendFoldKey(StoredAt(row), &mine.keys);
            mine.keys.append(kEndOfKey);
            if (mine.keys.size() > kMostBytes) {
                mine.tooLarge = true;
                return;
            }
            mine.starts.push_back(static_cast<std::uint32_t>(mine.keys.size()));
        }
    });
    stretches.resize(used);
    qsizetype total = 0;
    for (const Stretch& s : stretches) {
        if (s.tooLarge) return false;
        total += s.keys.size();
    }
    if (total > kMostBytes) return false;
    if (stretches.size() == 1) {
        keys_ = std::move(stretches[0].keys);
        keyStart_ = std::move(stretches[0].starts);
        digest_ = stretches[0].digest;
        return true;
    }
    std::sort(stretches.begin(), stretches.end(),
              [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
    keys_.clear();
    keyStart_.assign(1, 0);
    keyStart_.reserve(n + 1);
    digest_ = 0;
    for (const Stretch& s : stretches) digest_ += s.digest;
    keys_.reserve(total);
    for (Stretch& s : stretches) {
        const auto base = static_cast<std::uint32_t>(keys_.size());
        keys_.append(s.keys);
        for (auto e = s.starts.begin() + 1; e != s.starts.end(); ++e)
            keyStart_.push_back(base + *e);
        s.keys = QByteArray();
    }
    return true;
}

bool WordIndex::InOrder() const {
    for (std::size_t row = 1; row < size(); ++row)
        if (KeyLess(KeyAt(row), ids_[row], KeyAt(row - 1), ids_[row - 1])) return false;
    return true;
}

// Rows arrive in the database's NOCASE order, which is ours for plain ASCII words without
// surrounding blanks. Those rows are kept where they are (the rare one out of place set
// aside), only the others are sorted, and the two runs are merged: a million words cost a
// sort of the few hundred thousand that are not plain ASCII, not of all of them.
std::shared_ptr<WordIndex> WordIndex::Sorted() const {
    auto less = [this](std::uint32_t a, std::uint32_t b) {
        return KeyLess(KeyAt(a), ids_[a], KeyAt(b), ids_[b]);
    };
    // Each stretch of rows on a core of its own, then the stretches' kept rows joined: a
    // stretch's first kept rows that sort before the last one kept before it are misfits too.
    struct Part {
        std::size_t begin = 0;
        std::vector<std::uint32_t> kept, misfits;
        std::size_t late = 0;  // its first kept rows that are misfits after all
    };
    std::vector<Part> parts(CorePool::Instance().Cores());
    std::atomic<std::size_t> used{0};
    ForRangesOnAllCores(size(), 50000, [&](std::size_t begin, std::size_t end) {
        Part& part = parts[used++];
        part.begin = begin;
        std::vector<std::uint32_t>& kept = part.kept;
        std::vector<std::uint32_t>& misfits = part.misfits;
        kept.reserve(end - begin);
        for (auto row = static_cast<std::uint32_t>(begin); row < end; ++row) {
            if (!PlainKey(KeyAt(row))) {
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
    });
    parts.resize(used);
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.begin < b.begin; });
    // Where each part's rows go in the two runs; then they are copied there on all cores.
    std::vector<std::size_t> keptAt(parts.size() + 1, 0), misfitAt(parts.size() + 1, 0);
    const std::uint32_t* lastKept = nullptr;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        Part& part = parts[p];
        while (part.late < part.kept.size() && lastKept && less(part.kept[part.late], *lastKept))
            ++part.late;
        if (part.late < part.kept.size()) lastKept = &part.kept.back();
        keptAt[p + 1] = keptAt[p] + part.kept.size() - part.late;
        misfitAt[p + 1] = misfitAt[p] + part.late + part.misfits.size();
    }
    RawBuffer<std::uint32_t> kept(keptAt.back()), misfits(misfitAt.back());
    CorePool::Instance().Run(parts.size(), [&](std::size_t p) {
        Part& part = parts[p];
        const auto late = part.kept.begin() + std::ptrdiff_t(part.late);
        std::copy(late, part.kept.end(), kept.data() + keptAt[p]);
        std::copy(part.misfits.begin(), part.misfits.end(),
                  std::copy(part.kept.begin(), late, misfits.data() + misfitAt[p]));
        part = Part();
    });
    using Item = SortItem;
    auto itemFor = [this](std::uint32_t row) { return SortItemOf(KeyAt(row), ids_[row], row); };
    const auto itemLess = SortItemLess;
    RawBuffer<Item> items(misfits.size());
    ForRangesOnAllCores(misfits.size(), 50000, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) items[i] = itemFor(misfits[i]);
    });
    SortOnAllCores(items.data(), items.size(), itemLess);
    // The two runs merged in stretches of the sorted misfits, each on a core of its own: where
    // a stretch's kept rows begin is found by a binary search (no two rows are equal: their
    // Ids differ).
    RawBuffer<std::uint32_t> order(kept.size() + items.size());
    const std::size_t stretches =
        std::max<std::size_t>(1, std::min(CorePool::Instance().Cores(), items.size() / 50000));
    // How many kept rows sort before an item.
    auto keptBefore = [&](const Item& item) {
        return static_cast<std::size_t>(
            std::partition_point(kept.data(), kept.data() + kept.size(),
                                 [&](std::uint32_t row) { return itemLess(itemFor(row), item); }) -
            kept.data());
    };
    std::vector<std::size_t> itemAt(stretches + 1), keptFrom(stretches + 1);
    for (std::size_t j = 0; j <= stretches; ++j) {
        itemAt[j] = items.size() * j / stretches;
        keptFrom[j] = j == 0 ? 0 : j == stretches ? kept.size() : keptBefore(items[itemAt[j]]);
    }
    CorePool::Instance().Run(stretches, [&](std::size_t j) {
        std::uint32_t* out = order.data() + itemAt[j] + keptFrom[j];
        const std::uint32_t* k = kept.data() + keptFrom[j];
        const std::uint32_t* const kEnd = kept.data() + keptFrom[j + 1];
        Item next = k != kEnd ? itemFor(*k) : Item{};
        for (std::size_t i = itemAt[j]; i < itemAt[j + 1]; ++i) {
            while (k != kEnd && itemLess(next, items[i])) {
                *out++ = *k++;
                if (k != kEnd) next = itemFor(*k);
            }
            *out++ = items[i].row;
        }
        std::copy(k, kEnd, out);
    });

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
    // Where each row begins: the lengths summed within stretches of rows on all cores, then
    // each stretch shifted by the sums of those before it.
    const std::size_t pieces =
        std::max<std::size_t>(1, std::min(CorePool::Instance().Cores(), n / 50000));
    auto pieceBound = [&](std::size_t p) { return n * p / pieces; };
    std::vector<std::uint32_t> keyShift(pieces + 1, 0), wordShift(pieces + 1, 0);
    CorePool::Instance().Run(pieces, [&](std::size_t p) {
        std::uint32_t key = 0, word = 0;
        for (std::size_t i = pieceBound(p); i < pieceBound(p + 1); ++i) {
            const std::uint32_t row = order[i];
            key += keyStart_[row + 1] - keyStart_[row];
            word += wordStart_[row + 1] - wordStart_[row];
            sorted->keyStart_[i + 1] = key;
            sorted->wordStart_[i + 1] = word;
        }
    });
    for (std::size_t p = 0; p < pieces; ++p) {
        keyShift[p + 1] = keyShift[p] + sorted->keyStart_[pieceBound(p + 1)];
        wordShift[p + 1] = wordShift[p] + sorted->wordStart_[pieceBound(p + 1)];
    }
    sorted->keys_.resize(keyShift[pieces]);
    sorted->words_.resize(wordShift[pieces]);
    char* keys = sorted->keys_.data();
    char* words = sorted->words_.data();
    // A piece writes the starts after its first row only, so no two pieces write one entry.
    CorePool::Instance().Run(pieces, [&](std::size_t p) {
        std::uint32_t key = keyShift[p], word = wordShift[p];
        for (std::size_t i = pieceBound(p); i < pieceBound(p + 1); ++i) {
            const std::uint32_t row = order[i];
            sorted->ids_[i] = ids_[row];
            const std::uint32_t keyEnd = keyShift[p] + sorted->keyStart_[i + 1];
            const std::uint32_t wordEnd = wordShift[p] + sorted->wordStart_[i + 1];
            std::memcpy(keys + key, keys_.constData() + keyStart_[row], keyEnd - key);
            std::memcpy(words + word, words_.constData() + wordStart_[row], wordEnd - word);
            sorted->keyStart_[i + 1] = key = keyEnd;
            sorted->wordStart_[i + 1] = word = wordEnd;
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

void WordIndex::FoldedRows::Add(qint64 id, QByteArrayView word) {
    ids.push_back(id);
    words.append(word);
    wordEnds.push_back(static_cast<std::uint32_t>(words.size()));
    AppendFoldKey(word, &keys);
    keys.append(kEndOfKey);
    keyEnds.push_back(static_cast<std::uint32_t>(keys.size()));
    digest += RowDigest(id, word);
}

// Each stretch goes to its place at once: where its rows, words and keys begin is known from
// the sizes of those before it.
void WordIndex::Builder::AddFolded(const std::vector<FoldedRows>& stretches) {
    WordIndex& index = *index_;
    struct Start {
        std::size_t row;
        std::uint32_t word, key;
    };
    std::vector<Start> at(stretches.size() + 1, {0, 0, 0});
    qsizetype wordBytes = 0, keyBytes = 0;
    for (const FoldedRows& f : stretches) {
        wordBytes += f.words.size();
        keyBytes += f.keys.size();
    }
    if (wordBytes > kMostBytes || keyBytes > kMostBytes) {
        tooLarge_ = true;
        return;
    }
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        const FoldedRows& f = stretches[s];
        at[s + 1] = {at[s].row + f.ids.size(), at[s].word + std::uint32_t(f.words.size()),
                     at[s].key + std::uint32_t(f.keys.size())};
        index.digest_ += f.digest;
    }
    const Start& total = at.back();
    index.ids_.resize(total.row);
    index.words_.resize(total.word);
    index.keys_.resize(total.key);
    index.wordStart_.resize(total.row + 1);
    index.keyStart_.resize(total.row + 1);
    index.wordStart_[0] = index.keyStart_[0] = 0;
    char* words = index.words_.data();
    char* keys = index.keys_.data();
    CorePool::Instance().Run(stretches.size(), [&](std::size_t s) {
        const FoldedRows& f = stretches[s];
        const Start& from = at[s];
        if (f.ids.empty()) return;
        std::memcpy(index.ids_.data() + from.row, f.ids.data(), f.ids.size() * sizeof(qint64));
        std::memcpy(words + from.word, f.words.constData(), std::size_t(f.words.size()));
        std::memcpy(keys + from.key, f.keys.constData(), std::size_t(f.keys.size()));
        for (std::size_t i = 0; i < f.ids.size(); ++i) {
            index.wordStart_[from.row + i + 1] = from.word + f.wordEnds[i];
            index.keyStart_[from.row + i + 1] = from.key + f.keyEnds[i];
        }
    });
    folded_ = true;
}

// Words are kept as stored, blanks and all: WordAt trims them, the keys are folded from them.
void WordIndex::Builder::Add(qint64 id, QByteArrayView word) {
    if (tooLarge_ || index_->words_.size() + word.size() > kMostBytes) {
        tooLarge_ = true;
        return;
    }
    index_->ids_.push_back(id);
    index_->words_.append(word);
    index_->wordStart_.push_back(static_cast<std::uint32_t>(index_->words_.size()));
}

void WordIndex::Builder::SetMeanings(MeaningRead read) {
    withMeanings_ = true;
    meanings_ = std::move(read);
}

void WordIndex::Builder::AddMeaning(qint64 id, QByteArrayView meaning) {
    withMeanings_ = true;
    added_.Add(id, meaning);
}

std::shared_ptr<const WordIndex> WordIndex::Builder::Finish(
    std::shared_ptr<const WordIndex>* asRead, const FirstRowsShown& early) {
    if (tooLarge_ || (!folded_ && !index_->FoldAll())) {
        *this = Builder();
        return nullptr;
    }
    if (!index_->ids_.empty())
        index_->maxId_ = *std::max_element(index_->ids_.begin(), index_->ids_.end());
    // Rows usually arrive in the database index's order, which matches ours for ASCII.
    std::shared_ptr<WordIndex> done;
    if (index_->InOrder()) {
        done = index_;
    } else if (!early) {
        done = index_->Sorted();
    } else {
        const std::shared_ptr<const WordIndex> first = index_->FirstRows(kFirstRows);
        // On threads of its own (the pool's, called from there), while this one shows them.
        std::thread sorter([this, &done] { done = index_->Sorted(); });
        early(first, index_->size());
        sorter.join();
    }
    if (withMeanings_) {
        meanings_.Take(std::move(added_));
        done->AttachMeanings(meanings_);
    }
    if (asRead && done != index_) *asRead = std::move(index_);
    index_ = std::make_shared<WordIndex>();
    folded_ = false;
    withMeanings_ = false;
    meanings_ = MeaningRead();
    added_ = MeaningRows();
    return done;
}

// The k smallest rows of each stretch in a heap of its own, the largest on top, then the
// heaps' rows in order: a pass over the keys, most rows turned away at their first byte.
std::shared_ptr<const WordIndex> WordIndex::FirstRows(std::size_t k) const {
    std::vector<std::vector<SortItem>> heaps(CorePool::Instance().Cores());
    std::atomic<std::size_t> used{0};
    ForRangesOnAllCores(size(), 50000, [&](std::size_t begin, std::size_t end) {
        std::vector<SortItem>& heap = heaps[used++];
        heap.reserve(k + 1);
        for (auto row = static_cast<std::uint32_t>(begin); row < end; ++row) {
            if (heap.size() == k) {
                // Most rows are turned away by their first byte (one that is no blank is the
                // first byte of the trimmed key), the rest by their first eight.
                const char* key = keys_.constData() + keyStart_[row];
                const auto firstByte = static_cast<unsigned char>(key[0]);
                if (firstByte != ' ' && firstByte != 0xFF && firstByte > heap.front().prefix >> 56)
                    continue;
                if (KeyPrefix(TrimSpaces(KeyAt(row))) > heap.front().prefix) continue;
            }
            const SortItem item = SortItemOf(KeyAt(row), ids_[row], row);
            if (heap.size() == k && !SortItemLess(item, heap.front())) continue;
            heap.push_back(item);
            std::push_heap(heap.begin(), heap.end(), SortItemLess);
            if (heap.size() > k) {
                std::pop_heap(heap.begin(), heap.end(), SortItemLess);
                heap.pop_back();
            }
        }
    });
    std::vector<SortItem> first;
    for (std::size_t h = 0; h < used; ++h)
        first.insert(first.end(), heaps[h].begin(), heaps[h].end());
    std::sort(first.begin(), first.end(), SortItemLess);
    first.resize(std::min(first.size(), k));
    auto rows = std::make_shared<WordIndex>();
    for (const SortItem& item : first) rows->Append(item.id, KeyAt(item.row), StoredAt(item.row));
    return rows;
}

// Each row's meaning is found by its Id among the stretches read, and the rows are laid out
// in blocks of about equal size, each block made on a core of its own: the lay-out reads
// a hundred megabytes in an order of its own.
void WordIndex::AttachMeanings(MeaningRead& read) {
    LaidOut laid;
    LayOut(ids_.data(), size(), read, nullptr, &laid);
    TakeMeaningsInPlace(std::move(laid));
}

std::shared_ptr<WordIndex::LaidOut> WordIndex::LayOutMeanings(std::vector<qint64> ids,
                                                              MeaningRead read) {
    auto laid = std::make_shared<LaidOut>();
    const qint64* const rows = ids.data();
    if (!LayOut(rows, ids.size(), read, &ids, laid.get())) return nullptr;
    return laid;
}

std::shared_ptr<const WordIndex> WordIndex::WithMeanings(LaidOut meanings) const {
    auto index = std::make_shared<WordIndex>(*this);
    index->TakeMeaningsInPlace(std::move(meanings));
    return index;
}

void WordIndex::TakeMeaningsInPlace(LaidOut meanings) {
    meanings_ = std::move(meanings.blocks);
    meaningDigest_ = meanings.digest;
    hasMeanings_ = true;
}

bool WordIndex::LayOut(const qint64* ids, std::size_t n, MeaningRead& read,
                       std::vector<qint64>* ownIds, LaidOut* out) {
    read.Sort();
    const bool exactly = ownIds != nullptr;
    constexpr std::uint32_t kNone = UINT32_MAX;
    struct Place {
        std::uint32_t stretch, row;
    };
    std::vector<Place> at(n);
    std::atomic<std::size_t> found{0};
    ForRangesOnAllCores(n, 20000, [&](std::size_t begin, std::size_t end) {
        std::size_t stretch = 0, row = 0, mine = 0;
        for (std::size_t r = begin; r < end; ++r) {
            const bool has = read.Find(ids[r], &stretch, &row);
            mine += has ? 1 : 0;
            at[r] =
                has ? Place{static_cast<std::uint32_t>(stretch), static_cast<std::uint32_t>(row)}
                    : Place{kNone, 0};
        }
        found += mine;
    });
    auto keyOf = [&](std::size_t r) {
        return at[r].stretch == kNone ? QByteArrayView()
                                      : read.stretches[at[r].stretch].KeyAt(at[r].row);
    };
    // When every meaning read belongs to a row, the digest is the sum of the read's, and the
    // lay-out need not hash the hundred megabytes again.
    std::size_t readRows = 0;
    std::uint64_t readDigest = 0;
    for (const MeaningRows& s : read.stretches) {
        readRows += s.size();
        readDigest += s.digest;
    }
    const bool allUsed = found == readRows;
    if (exactly && (!allUsed || found != n)) return false;
    // The Ids read have told every row's place: their room goes before the blocks are made.
    // With them goes what the read left in the heaps (its connections' caches) for a large
    // dictionary; a few rows added are not worth the walk through the heaps.
    read.DropIds();
    if (exactly) std::vector<qint64>().swap(*ownIds);  // every row's digest is the read's
    if (n >= kTrimAfterRows) ReturnFreedMemory();
    std::vector<std::size_t> cuts{0};
    qsizetype filled = 0;
    for (std::size_t r = 0; r < n; ++r) {
        filled += keyOf(r).size() + 1;
        if (filled >= MeaningBlocks::kBlockBytes) {
            cuts.push_back(r + 1);
            filled = 0;
        }
    }
    if (cuts.back() != n) cuts.push_back(n);
    std::vector<std::shared_ptr<MeaningBlocks::Block>> blocks(cuts.size() - 1);
    std::atomic<std::uint64_t> digest{allUsed ? readDigest : 0};
    ForRangesOnAllCores(blocks.size(), 1, [&](std::size_t begin, std::size_t end) {
        std::uint64_t mine = 0;
        for (std::size_t b = begin; b < end; ++b) {
            auto block = std::make_shared<MeaningBlocks::Block>();
            const std::size_t first = cuts[b], last = cuts[b + 1];
            qsizetype bytes = 0;
            for (std::size_t r = first; r < last; ++r) bytes += keyOf(r).size() + 1;
            block->keys.resize(bytes);
            block->starts.resize(last - first + 1);
            char* to = block->keys.data();
            std::uint32_t used = 0;
            block->starts[0] = 0;
            for (std::size_t r = first; r < last; ++r) {
                // The meanings lie in Id order, the rows in listing order: the bytes of the
                // rows ahead are asked for early, so that their cache misses overlap.
                if (r + 8 < last) PrefetchBytes(keyOf(r + 8));
                const QByteArrayView key = keyOf(r);
                if (!allUsed || at[r].stretch == kNone) mine += MeaningDigest(ids[r], key);
                std::memcpy(to + used, key.data(), std::size_t(key.size()));
                used += static_cast<std::uint32_t>(key.size());
                to[used++] = kEndOfKey;
                block->starts[r - first + 1] = used;
            }
            blocks[b] = std::move(block);
        }
        digest += mine;
    });
    // The rows as read go before anything else is made: they are as large as the blocks.
    read = MeaningRead();
    out->blocks = MeaningBlocks::FromBlocks(std::move(blocks));
    out->digest = digest;
    return true;
}

std::size_t WordIndex::LowerBound(QByteArrayView key, qint64 id) const {
    std::size_t lo = 0;
    std::size_t hi = size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (KeyLess(KeyAt(mid), ids_[mid], key, id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::shared_ptr<const WordIndex> WordIndex::WithInserted(qint64 id, QByteArrayView word,
                                                         QByteArrayView meaning) const {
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
    if (hasMeanings_) {
        const QByteArray folded = FoldKey(meaning);
        index->hasMeanings_ = true;
        index->meanings_ = meanings_;  // shares every block but the one that changes
        index->meanings_.Insert(at, folded);
        index->meaningDigest_ = meaningDigest_ + MeaningDigest(id, folded);
    }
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
    index->digest_ = found != ids_.end() ? digest_ - RowDigest(id, StoredAt(at)) : digest_;
    index->maxId_ = maxId_;
    if (index->keyStart_.empty()) index->keyStart_.push_back(0);
    if (index->wordStart_.empty()) index->wordStart_.push_back(0);
    if (hasMeanings_) {
        index->hasMeanings_ = true;
        index->meanings_ = meanings_;
        index->meaningDigest_ = meaningDigest_;
        if (found != ids_.end()) {
            index->meaningDigest_ -= MeaningDigest(id, meanings_.KeyAt(at));
            index->meanings_.Remove(at);
        }
    }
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
    // Where each added row lands, and which of ours stands before it.
    std::vector<std::size_t> ours(added.size());
    for (std::size_t row = 0; row < added.size(); ++row) {
        const std::size_t at = LowerBound(added.KeyAt(row), added.ids_[row]);
        index->AppendRows(*this, from, at);
        index->AppendRows(added, row, row + 1);
        ours[row] = at;
        from = at;
    }
    index->AppendRows(*this, from, size());
    if (index->keyStart_.empty()) index->keyStart_.push_back(0);
    if (index->wordStart_.empty()) index->wordStart_.push_back(0);
    index->digest_ = digest_ + added.digest_;
    index->maxId_ = qMax(maxId_, added.maxId_);
    if (hasMeanings_) {
        auto meaningOf = [&](std::size_t row) {
            return added.hasMeanings_ ? added.meanings_.KeyAt(row) : QByteArrayView();
        };
        index->hasMeanings_ = true;
        index->meaningDigest_ = meaningDigest_;
        for (std::size_t row = 0; row < added.size(); ++row)
            index->meaningDigest_ += MeaningDigest(added.ids_[row], meaningOf(row));
        if (added.size() <= 64) {
            // A few: each goes into its block, in the order of their new rows.
            index->meanings_ = meanings_;
            for (std::size_t row = 0; row < added.size(); ++row)
                index->meanings_.Insert(ours[row] + row, meaningOf(row));
        } else {
            MeaningBlocks::Builder laidOut;
            std::size_t next = 0;
            for (std::size_t row = 0; row < added.size(); ++row) {
                for (; next < ours[row]; ++next) laidOut.Add(meanings_.KeyAt(next));
                laidOut.Add(meaningOf(row));
            }
            for (; next < size(); ++next) laidOut.Add(meanings_.KeyAt(next));
            index->meanings_ = laidOut.Finish();
        }
    }
    return index;
}

std::shared_ptr<const WordIndex> WordIndex::WithoutMeanings() const {
    auto index = std::make_shared<WordIndex>(*this);
    index->DropMeanings();
    return index;
}

void WordIndex::DropMeanings() {
    hasMeanings_ = false;
    meanings_ = MeaningBlocks();
    meaningDigest_ = 0;
}

namespace {

// Offsets at and after `from` move by `by` bytes.
void Shift(UnsetVector<std::uint32_t>& starts, std::size_t from, std::int64_t by) {
    for (std::size_t i = from; i < starts.size(); ++i)
        starts[i] = static_cast<std::uint32_t>(starts[i] + by);
}

}  // namespace

void WordIndex::InsertInPlace(qint64 id, QByteArrayView word, QByteArrayView meaning) {
    digest_ += RowDigest(id, word);
    maxId_ = qMax(maxId_, id);
    QByteArray key = FoldKey(word);
    const std::size_t at = LowerBound(key, id);
    if (hasMeanings_) {
        const QByteArray folded = FoldKey(meaning);
        meaningDigest_ += MeaningDigest(id, folded);
        meanings_.Insert(at, folded);
    }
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
    digest_ -= RowDigest(id, StoredAt(row));
    if (hasMeanings_) {
        meaningDigest_ -= MeaningDigest(id, meanings_.KeyAt(row));
        meanings_.Remove(row);
    }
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

Keys WordIndex::FoldedWords() const {
    return {keys_.constData(), keyStart_.data(), size(), kEndOfKey};
}

RowNumbers WordIndex::Find(QByteArrayView foldedTerm, bool inMeanings) const {
    RowNumbers rows;
    const std::size_t n = size();
    if (foldedTerm.isEmpty()) {
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }
    const Keys words{keys_.constData(), keyStart_.data(), n, kEndOfKey};
    const auto m = static_cast<std::size_t>(foldedTerm.size());
    if (inMeanings && hasMeanings_ && n > 0)
        RowsContainingEitherOnAllCores(words, meanings_.KeyBlocks(), foldedTerm.data(), m, &rows);
    else
        RowsContainingOnAllCores(words, foldedTerm.data(), m, &rows);
    return rows;
}

}  // namespace tivor::store
