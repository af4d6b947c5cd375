// SPDX-License-Identifier: MIT
// The suggestions' words made from an index: each range of rows folded and sorted by length
// on a core of its own, then laid out bucket by bucket, every range's share where the sizes of
// those before it put it.
#include "CorePool.h"
#include "Fold.h"
#include "Suggest.h"
#include "SuggestLetters.h"

#include <QChar>

#include <string_view>

namespace tivor::store {

namespace {

using suggest::DecodeAt;
using suggest::kMaxChars;
using suggest::LetterBit;

// A word as a range met it: its folded bytes in the range's buffer, its length in characters,
// whether all of it is ASCII, its rank.
struct Met {
    std::uint32_t begin, bytes, chars, rank;
    bool ascii;
};

// What one range of rows (or the meanings' words) brings: folded words back to back.
struct Part {
    QByteArray bytes;
    std::vector<Met> met;

    std::string_view View(const Met& m) const { return {bytes.constData() + m.begin, m.bytes}; }
    // Keeps a word of 1 to kMaxChars characters; false for others.
    bool Add(QByteArrayView folded, std::uint32_t rank) {
        std::size_t chars = 0;
        bool ascii = true;
        for (char c : folded) {
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        if (chars == 0 || chars > kMaxChars) return false;
        met.push_back({std::uint32_t(bytes.size()), std::uint32_t(folded.size()),
                       std::uint32_t(chars), rank, ascii});
        bytes.append(folded);
        return true;
    }
};

constexpr std::size_t kRowsPerPart = 16384;
constexpr std::size_t kStopCheckRows = 4096;

bool Stopped(const std::atomic<bool>* stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// Runs part(i, begin, end) over about equal ranges of `rows`, on the pool's cores; the number
// of ranges.
std::size_t OverRanges(std::size_t rows,
                       const std::function<void(std::size_t, std::size_t, std::size_t)>& part,
                       std::vector<Part>* parts) {
    const std::size_t n =
        std::max<std::size_t>(1, std::min(CorePool::Instance().Cores(), rows / kRowsPerPart));
    parts->resize(n);
    if (n == 1) {
        part(0, 0, rows);
        return n;
    }
    CorePool::Instance().Run(n, [&](std::size_t i) { part(i, rows * i / n, rows * (i + 1) / n); });
    return n;
}

// The distinct folded words, each at its first row: equal folds are neighbours in listing
// order.
bool ListedWords(const WordIndex& index, const std::atomic<bool>* stop, std::vector<Part>* parts) {
    std::atomic<bool> stopped{false};
    OverRanges(
        index.size(),
        [&](std::size_t i, std::size_t begin, std::size_t end) {
            Part& part = (*parts)[i];
            part.bytes.reserve(qsizetype(end - begin) * 10);
            part.met.reserve(end - begin);
            QByteArray previous = begin == 0 ? QByteArray() : FoldKey(index.WordAt(begin - 1));
            for (std::size_t row = begin; row < end; ++row) {
                if ((row - begin) % kStopCheckRows == 0 && Stopped(stop)) {
                    stopped = true;
                    return;
                }
                QByteArray folded = FoldKey(index.WordAt(row));
                if (folded != previous || row == 0) part.Add(folded, std::uint32_t(row));
                previous = std::move(folded);
            }
        },
        parts);
    return !stopped;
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

// A word with its hash.
struct Hashed {
    std::string_view word;
    std::uint64_t hash;
};

std::uint64_t HashOf(std::string_view word) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return h ^ (h >> 32);
}

// Words seen, by open addressing: far fewer allocations and cache misses than a node per word.
class SeenWords {
public:
    SeenWords() : slots_(1024) {}
    // False when the word was there already.
    bool Insert(const Hashed& w) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = w.hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.data) {
                slot = {w.word.data(), std::uint32_t(w.word.size()), w.hash};
                ++size_;
                return true;
            }
            if (slot.hash == w.hash && std::string_view(slot.data, slot.size) == w.word)
                return false;
        }
    }

private:
    struct Slot {
        const char* data = nullptr;  // null while free: no word is empty
        std::uint32_t size = 0;
        std::uint64_t hash = 0;
    };
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        size_ = 0;
        for (const Slot& slot : old)
            if (slot.data) Insert({std::string_view(slot.data, slot.size), slot.hash});
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

// Each range's distinct words of the folded meanings, in the order met.
bool MeaningWords(const WordIndex& index, const std::atomic<bool>* stop,
                  std::vector<std::vector<Hashed>>* words) {
    std::vector<Part> unused;
    std::atomic<bool> stopped{false};
    const std::size_t n = std::max<std::size_t>(
        1, std::min(CorePool::Instance().Cores(), index.size() / kRowsPerPart));
    words->resize(n);
    OverRanges(
        index.size(),
        [&](std::size_t i, std::size_t begin, std::size_t end) {
            SeenWords seen;
            std::vector<Hashed>& mine = (*words)[i];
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
                    if (p > start) {
                        const std::string_view word(reinterpret_cast<const char*>(start),
                                                    std::size_t(p - start));
                        const Hashed w{word, HashOf(word)};
                        if (seen.Insert(w)) mine.push_back(w);
                    } else {
                        p += bytes;
                    }
                }
            }
        },
        &unused);
    return !stopped;
}

// The meanings' words that no listed word is, nor one met before: each shard of the hashes
// on a core of its own, the words kept in the order met.
Part NewMeaningWords(const std::vector<Part>& listed, const std::vector<std::vector<Hashed>>& found,
                     std::uint32_t firstRank) {
    std::vector<std::vector<std::uint64_t>> listedHashes(listed.size());
    CorePool& pool = CorePool::Instance();
    pool.Run(listed.size(), [&](std::size_t p) {
        for (const Met& m : listed[p].met) listedHashes[p].push_back(HashOf(listed[p].View(m)));
    });
    std::vector<std::vector<char>> keep(found.size());
    for (std::size_t r = 0; r < found.size(); ++r) keep[r].resize(found[r].size());
    const std::size_t shards = std::max<std::size_t>(1, pool.Cores() * 2);
    auto shardOf = [&](std::uint64_t hash) { return (hash >> 40) % shards; };
    pool.Run(shards, [&](std::size_t s) {
        SeenWords seen;
        for (std::size_t p = 0; p < listed.size(); ++p)
            for (std::size_t k = 0; k < listed[p].met.size(); ++k)
                if (shardOf(listedHashes[p][k]) == s)
                    seen.Insert({listed[p].View(listed[p].met[k]), listedHashes[p][k]});
        for (std::size_t r = 0; r < found.size(); ++r)
            for (std::size_t k = 0; k < found[r].size(); ++k)
                if (shardOf(found[r][k].hash) == s) keep[r][k] = seen.Insert(found[r][k]);
    });
    Part meanings;
    std::uint32_t rank = firstRank;
    for (std::size_t r = 0; r < found.size(); ++r)
        for (std::size_t k = 0; k < found[r].size(); ++k)
            if (keep[r][k]) {
                const std::string_view word = found[r][k].word;
                if (meanings.Add(QByteArrayView(word.data(), qsizetype(word.size())), rank)) ++rank;
            }
    return meanings;
}

}  // namespace

// Lays the parts out into a SuggestWords.
class SuggestBuilder {
public:
    static void LayOut(const std::vector<Part>& parts, SuggestWords* words) {
        std::size_t longest = 0;
        for (const Part& part : parts)
            for (const Met& m : part.met) longest = std::max<std::size_t>(longest, m.chars);
        // Where each part's words of each length begin in the buckets, ASCII and other.
        struct At {
            std::size_t ascii = 0, wide = 0;
        };
        std::vector<std::vector<At>> at(parts.size(), std::vector<At>(longest + 1));
        std::vector<At> total(longest + 1);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            std::vector<At> count(longest + 1);
            for (const Met& m : parts[p].met)
                ++(m.ascii ? count[m.chars].ascii : count[m.chars].wide);
            for (std::size_t n = 0; n <= longest; ++n) {
                at[p][n] = total[n];
                total[n].ascii += count[n].ascii;
                total[n].wide += count[n].wide;
            }
            words->words_ += parts[p].met.size();
        }
        words->buckets_.resize(longest + 1);
        for (std::size_t n = 0; n <= longest; ++n) {
            SuggestWords::Bucket& b = words->buckets_[n];
            b.ascii.resize(total[n].ascii * n);
            b.asciiSignature.resize(total[n].ascii);
            b.asciiRank.resize(total[n].ascii);
            b.wide.resize(total[n].wide * n);
            b.wideSignature.resize(total[n].wide);
            b.wideRank.resize(total[n].wide);
        }
        auto fill = [&](std::size_t p) {
            std::vector<At> next = at[p];
            for (const Met& m : parts[p].met) {
                SuggestWords::Bucket& b = words->buckets_[m.chars];
                const auto* from =
                    reinterpret_cast<const unsigned char*>(parts[p].bytes.constData() + m.begin);
                std::uint64_t signature = 0;
                if (m.ascii) {
                    const std::size_t i = next[m.chars].ascii++;
                    char* to = b.ascii.data() + i * m.chars;
                    for (std::size_t k = 0; k < m.chars; ++k) {
                        to[k] = char(from[k]);
                        signature |= LetterBit(from[k]);
                    }
                    b.asciiSignature[i] = signature;
                    b.asciiRank[i] = m.rank;
                } else {
                    const std::size_t i = next[m.chars].wide++;
                    char32_t* to = b.wide.data() + i * m.chars;
                    for (std::size_t k = 0, bytes = 0; k < m.chars; ++k, from += bytes) {
                        to[k] = DecodeAt(from, &bytes);
                        signature |= LetterBit(to[k]);
                    }
                    b.wideSignature[i] = signature;
                    b.wideRank[i] = m.rank;
                }
            }
        };
        if (parts.size() == 1)
            fill(0);
        else
            CorePool::Instance().Run(parts.size(), fill);
    }
};

std::shared_ptr<const SuggestWords> SuggestWords::Build(std::shared_ptr<const WordIndex> index,
                                                        bool withMeanings,
                                                        const std::atomic<bool>* stop) {
    auto words = std::make_shared<SuggestWords>();
    words->index_ = std::move(index);
    words->withMeanings_ = withMeanings && words->index_->HasMeanings();
    std::vector<Part> parts;
    if (!ListedWords(*words->index_, stop, &parts)) return nullptr;
    if (words->withMeanings_) {
        std::vector<std::vector<Hashed>> found;
        if (!MeaningWords(*words->index_, stop, &found)) return nullptr;
        // A meaning's word that is also listed, or met in an earlier range, is offered once.
        Part meanings = NewMeaningWords(parts, found, std::uint32_t(words->index_->size()));
        parts.push_back(std::move(meanings));
    }
    SuggestBuilder::LayOut(parts, words.get());
    return words;
}

}  // namespace tivor::store
