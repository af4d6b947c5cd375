// SPDX-License-Identifier: MIT
// The suggestions' words made from an index in two passes over ranges of rows, each on a core
// of its own: the first folds every word and notes its length and kind, the second folds it
// again straight into its bucket, every range's share where the counts of those before it put
// it, so that no copy of the folded words is held beside the buckets. The meanings' words,
// when asked for, are gathered by hash in shards and put after them.
#include "CorePool.h"
#include "Fold.h"
#include "RawBuffer.h"
#include "Suggest.h"
#include "SuggestLetters.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace tivor::store {

namespace {

using suggest::DecodeAt;
using suggest::kMaxChars;
using suggest::LetterBit;

constexpr std::size_t kRowsPerPart = 16384;
constexpr std::size_t kStopCheckRows = 4096;

bool Stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// The ranges `rows` is cut into, one a core.
std::size_t RangesOf(std::size_t rows) {
    return std::max<std::size_t>(1, std::min(CorePool::Instance().Cores(), rows / kRowsPerPart));
}

// Runs part(i, begin, end) over the RangesOf(rows) ranges, on the pool's cores.
void OverRanges(std::size_t rows,
                const std::function<void(std::size_t, std::size_t, std::size_t)>& part) {
    const std::size_t n = RangesOf(rows);
    if (n == 1) {
        part(0, 0, rows);
        return;
    }
    CorePool::Instance().Run(n, [&](std::size_t i) { part(i, rows * i / n, rows * (i + 1) / n); });
}

// A word's length in characters (0 when it takes no part: empty, or above kMaxChars) and
// whether it is all ASCII.
struct Shape {
    std::size_t chars;
    bool ascii;
};
Shape ShapeOf(QByteArrayView folded) {
    std::size_t chars = 0;
    bool ascii = true;
    for (char c : folded) {
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    return {chars <= kMaxChars ? chars : 0, ascii};
}

// How many words of each length and kind; as a range's start, where its words go.
struct Count {
    std::size_t ascii = 0, wide = 0;
};
using Counts = std::vector<Count>;  // by length, 0 .. kMaxChars

// Writes a folded word of that shape at the next place of its bucket.
void Put(QByteArrayView folded, Shape shape, std::uint32_t rank, SuggestWords::Bucket* b,
         Count* next) {
    const auto* from = reinterpret_cast<const unsigned char*>(folded.data());
    const std::size_t n = shape.chars;
    std::uint64_t signature = 0;
    if (shape.ascii) {
        const std::size_t i = next->ascii++;
        char* to = b->ascii.data() + i * n;
        for (std::size_t k = 0; k < n; ++k) {
            to[k] = char(from[k]);
            signature |= LetterBit(from[k]);
        }
        b->asciiSignature[i] = signature;
        b->asciiRank[i] = rank;
    } else {
        const std::size_t i = next->wide++;
        char32_t* to = b->wide.data() + i * n;
        for (std::size_t k = 0, bytes = 0; k < n; ++k, from += bytes) {
            to[k] = DecodeAt(from, &bytes);
            signature |= LetterBit(to[k]);
        }
        b->wideSignature[i] = signature;
        b->wideRank[i] = rank;
    }
}

bool WordByte(const unsigned char* p, std::size_t* bytes) {
    if (p[0] < 0x80) {
        *bytes = 1;
        return (p[0] >= 'a' && p[0] <= 'z') || (p[0] >= '0' && p[0] <= '9') ||
               (p[0] >= 'A' && p[0] <= 'Z');
    }
    if (p[0] == 0xFF) return *bytes = 1, false;  // the end of a key
    const char32_t c = DecodeAt(p, bytes);
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

std::uint64_t HashOf(std::string_view word) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h ^ (h >> 32);
}

// A word of the meanings, and where it was first met: (range + 1) << 40 | its place there.
struct MetWord {
    std::string_view word;
    std::uint64_t hash, first;
};

// The distinct words met, by open addressing, each with the first place it was met: far
// fewer allocations and cache misses than a node per word.
class FirstMet {
public:
    FirstMet() : slots_(256) {}
    void Add(const MetWord& w) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = w.hash & mask;; i = (i + 1) & mask) {
            MetWord& slot = slots_[i];
            if (slot.word.empty()) {  // free: no word is empty
                slot = w;
                ++size_;
                return;
            }
            if (slot.hash == w.hash && slot.word == w.word) {
                slot.first = std::min(slot.first, w.first);
                return;
            }
        }
    }
    template <typename F>
    void ForEach(F f) const {
        for (const MetWord& slot : slots_)
            if (!slot.word.empty()) f(slot);
    }

private:
    void Grow() {
        std::vector<MetWord> old(slots_.size() * 2);
        old.swap(slots_);
        size_ = 0;
        for (const MetWord& slot : old)
            if (!slot.word.empty()) Add(slot);
    }
    std::vector<MetWord> slots_;
    std::size_t size_ = 0;
};

// The meanings' words go to shards by their hash, each shard behind a lock of its own, in
// batches; a range sends a word it sent lately only once (a small table of the hashes sent).
struct Shard {
    std::mutex lock;
    FirstMet words;
};
constexpr std::size_t kBatch = 256;
constexpr std::size_t kRecent = 4096;

// Every distinct word of the folded meanings, each with the first place it was met.
bool MeaningWords(const WordIndex& index, const std::atomic<bool>* stop,
                  std::vector<Shard>* shards) {
    std::atomic<bool> stopped{false};
    OverRanges(index.size(), [&](std::size_t range, std::size_t begin, std::size_t end) {
        std::vector<std::vector<MetWord>> batches(shards->size());
        std::vector<std::uint64_t> recent(kRecent, 0);
        auto send = [&](std::size_t s) {
            Shard& shard = (*shards)[s];
            std::lock_guard<std::mutex> lock(shard.lock);
            for (const MetWord& w : batches[s]) shard.words.Add(w);
            batches[s].clear();
        };
        std::uint64_t place = (std::uint64_t(range) + 1) << 40;
        for (std::size_t row = begin; row < end; ++row) {
            if ((row - begin) % kStopCheckRows == 0 && Stopped(stop)) {
                stopped = true;
                return;
            }
            const QByteArrayView meaning = index.FoldedMeaningAt(row);
            const auto* p = reinterpret_cast<const unsigned char*>(meaning.data());
            const auto* const last = p + meaning.size();
            while (p < last) {
                std::size_t bytes = 1;
                const unsigned char* start = p;
                while (p < last && WordByte(p, &bytes)) p += bytes;
                if (p == start) {
                    p += bytes;
                    continue;
                }
                const std::string_view word(reinterpret_cast<const char*>(start),
                                            std::size_t(p - start));
                const std::uint64_t hash = HashOf(word);
                std::uint64_t& seen = recent[hash % kRecent];
                if (seen == hash) continue;
                seen = hash;
                const std::size_t s = (hash >> 40) % shards->size();
                batches[s].push_back({word, hash, place++});
                if (batches[s].size() == kBatch) send(s);
            }
        }
        for (std::size_t s = 0; s < batches.size(); ++s) send(s);
    });
    return !stopped;
}

// Whether a listed word folds to `word`: each bucket holds its listed words in folded order,
// and UTF-8 sorts as its code points do.
bool Listed(const std::vector<SuggestWords::Bucket>& buckets, std::string_view word) {
    const QByteArrayView folded(word.data(), qsizetype(word.size()));
    const Shape shape = ShapeOf(folded);
    if (shape.chars == 0 || shape.chars >= buckets.size()) return false;
    const SuggestWords::Bucket& b = buckets[shape.chars];
    const std::size_t n = shape.chars;
    if (shape.ascii) {
        std::size_t lo = 0, hi = b.asciiRank.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const int c = std::memcmp(b.ascii.data() + mid * n, word.data(), n);
            if (c == 0) return true;
            c < 0 ? lo = mid + 1 : hi = mid;
        }
        return false;
    }
    std::u32string chars;
    const auto* p = reinterpret_cast<const unsigned char*>(word.data());
    for (std::size_t k = 0, bytes = 0; k < n; ++k, p += bytes) chars.push_back(DecodeAt(p, &bytes));
    std::size_t lo = 0, hi = b.wideRank.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const std::u32string_view at(b.wide.data() + mid * n, n);
        if (at == chars) return true;
        at < chars ? lo = mid + 1 : hi = mid;
    }
    return false;
}

// The meanings' words that are not listed words, in the order first met.
std::vector<MetWord> NewMeaningWords(const std::vector<SuggestWords::Bucket>& buckets,
                                     std::vector<Shard>& shards) {
    std::vector<std::vector<MetWord>> kept(shards.size());
    CorePool::Instance().Run(shards.size(), [&](std::size_t s) {
        shards[s].words.ForEach([&](const MetWord& w) {
            if (ShapeOf(QByteArrayView(w.word.data(), qsizetype(w.word.size()))).chars &&
                !Listed(buckets, w.word))
                kept[s].push_back(w);
        });
        shards[s].words = FirstMet();
    });
    std::vector<MetWord> all;
    for (auto& k : kept) {
        all.insert(all.end(), k.begin(), k.end());
        std::vector<MetWord>().swap(k);
    }
    std::sort(all.begin(), all.end(),
              [](const MetWord& a, const MetWord& b) { return a.first < b.first; });
    return all;
}

}  // namespace

// Makes the buckets of a SuggestWords.
class SuggestBuilder {
public:
    // The listed words, each distinct fold at its first row: equal folds are neighbours in
    // listing order. False once stopped.
    static bool ListedWords(const WordIndex& index, const std::atomic<bool>* stop,
                            SuggestWords* words) {
        const std::size_t rows = index.size(), ranges = RangesOf(rows);
        // Each row's length in characters and kind, 0 for a row that adds no word.
        RawBuffer<std::uint8_t> shapes(rows);
        std::vector<Counts> starts(ranges, Counts(kMaxChars + 1));
        std::atomic<bool> stopped{false};
        OverRanges(rows, [&](std::size_t r, std::size_t begin, std::size_t end) {
            QByteArray previous = begin == 0 ? QByteArray() : FoldKey(index.WordAt(begin - 1));
            for (std::size_t row = begin; row < end; ++row) {
                if ((row - begin) % kStopCheckRows == 0 && Stopped(stop)) {
                    stopped = true;
                    return;
                }
                QByteArray folded = FoldKey(index.WordAt(row));
                const Shape shape = row == 0 || folded != previous ? ShapeOf(folded) : Shape{0, 1};
                shapes[row] = std::uint8_t(shape.chars | (shape.ascii ? 0x80 : 0));
                if (shape.chars)
                    ++(shape.ascii ? starts[r][shape.chars].ascii : starts[r][shape.chars].wide);
                previous = std::move(folded);
            }
        });
        if (stopped) return false;
        Counts total(kMaxChars + 1);
        std::size_t longest = 0;
        for (std::size_t r = 0; r < ranges; ++r)
            for (std::size_t n = 0; n <= kMaxChars; ++n) {
                const Count count = starts[r][n];
                starts[r][n] = total[n];
                total[n].ascii += count.ascii;
                total[n].wide += count.wide;
                if (count.ascii || count.wide) longest = std::max(longest, n);
            }
        words->buckets_.resize(longest + 1);
        for (std::size_t n = 1; n <= longest; ++n) {
            Reserve(&words->buckets_[n], n, total[n]);
            Resize(&words->buckets_[n], n, total[n]);
            words->words_ += total[n].ascii + total[n].wide;
        }
        OverRanges(rows, [&](std::size_t r, std::size_t begin, std::size_t end) {
            for (std::size_t row = begin; row < end; ++row) {
                if (!(shapes[row] & 0x7F)) continue;
                const Shape shape{std::size_t(shapes[row] & 0x7F), (shapes[row] & 0x80) != 0};
                Put(FoldKey(index.WordAt(row)), shape, std::uint32_t(row),
                    &words->buckets_[shape.chars], &starts[r][shape.chars]);
            }
        });
        return true;
    }

    // The meanings' words after the listed ones, ranked from the index's size on.
    static void AddMeaningWords(const std::vector<MetWord>& met, SuggestWords* words) {
        std::vector<Shape> shapes;
        Counts added(kMaxChars + 1);
        std::size_t longest = words->MaxLength();
        for (const MetWord& w : met) {
            shapes.push_back(ShapeOf(QByteArrayView(w.word.data(), qsizetype(w.word.size()))));
            ++(shapes.back().ascii ? added[shapes.back().chars].ascii
                                   : added[shapes.back().chars].wide);
            longest = std::max(longest, shapes.back().chars);
        }
        words->buckets_.resize(longest + 1);
        std::vector<Count> next(longest + 1);
        for (std::size_t n = 1; n <= longest; ++n) {
            SuggestWords::Bucket& b = words->buckets_[n];
            next[n] = {b.asciiRank.size(), b.wideRank.size()};
            const Count all{next[n].ascii + added[n].ascii, next[n].wide + added[n].wide};
            Reserve(&b, n, all);
            Resize(&b, n, all);
        }
        auto rank = std::uint32_t(words->index_->size());
        for (std::size_t i = 0; i < met.size(); ++i)
            Put(QByteArrayView(met[i].word.data(), qsizetype(met[i].word.size())), shapes[i],
                rank++, &words->buckets_[shapes[i].chars], &next[shapes[i].chars]);
        words->words_ += met.size();
    }

private:
    static void Reserve(SuggestWords::Bucket* b, std::size_t n, Count c) {
        b->ascii.reserve(c.ascii * n);
        b->asciiSignature.reserve(c.ascii);
        b->asciiRank.reserve(c.ascii);
        b->wide.reserve(c.wide * n);
        b->wideSignature.reserve(c.wide);
        b->wideRank.reserve(c.wide);
    }
    static void Resize(SuggestWords::Bucket* b, std::size_t n, Count c) {
        b->ascii.resize(c.ascii * n);
        b->asciiSignature.resize(c.ascii);
        b->asciiRank.resize(c.ascii);
        b->wide.resize(c.wide * n);
        b->wideSignature.resize(c.wide);
        b->wideRank.resize(c.wide);
    }
};

std::shared_ptr<const SuggestWords> SuggestWords::Build(std::shared_ptr<const WordIndex> index,
                                                        bool withMeanings,
                                                        const std::atomic<bool>* stop) {
    auto words = std::make_shared<SuggestWords>();
    words->index_ = std::move(index);
    words->withMeanings_ = withMeanings && words->index_->HasMeanings();
    if (!SuggestBuilder::ListedWords(*words->index_, stop, words.get())) return nullptr;
    if (words->withMeanings_) {
        std::vector<Shard> shards(std::max<std::size_t>(1, CorePool::Instance().Cores() * 4));
        if (!MeaningWords(*words->index_, stop, &shards)) return nullptr;
        // A meaning's word that is also listed, or met more than once, is offered once.
        SuggestBuilder::AddMeaningWords(NewMeaningWords(words->buckets_, shards), words.get());
    }
    return words;
}

}  // namespace tivor::store
