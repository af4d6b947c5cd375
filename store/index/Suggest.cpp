// SPDX-License-Identifier: MIT
// The search for the nearest words: only the buckets of lengths within reach, words whose
// letters differ too much skipped by their signature, the others measured with the
// bit-parallel edit distance with transpositions (Hyyrö, 2003), one machine word a column,
// which gives up once the rest of the word cannot bring it back within reach.
#include "Suggest.h"

#include "CorePool.h"
#include "SuggestLetters.h"

#include <QString>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace tivor::store {

namespace {

using suggest::DecodeAt;
using suggest::kMaxChars;
using suggest::LetterBit;

// The term's characters as bit masks: bit i of Mask(c) is set where the term's character i is c.
class Pattern {
public:
    explicit Pattern(const std::vector<char32_t>& term) : length_(int(term.size())) {
        ascii_.fill(0);
        for (std::size_t i = 0; i < term.size(); ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (term[i] < 0x80) {
                ascii_[term[i]] |= bit;
                continue;
            }
            auto it = std::find_if(others_.begin(), others_.end(),
                                   [&](const auto& o) { return o.first == term[i]; });
            if (it == others_.end())
                others_.emplace_back(term[i], bit);
            else
                it->second |= bit;
        }
    }
    std::uint64_t Mask(char c) const { return ascii_[static_cast<unsigned char>(c) & 0x7F]; }
    std::uint64_t Mask(char32_t c) const {
        if (c < 0x80) return ascii_[c];
        for (const auto& o : others_)
            if (o.first == c) return o.second;
        return 0;
    }
    int Length() const { return length_; }
    template <typename Char>
    bool StartsWith(Char c) const {
        return Mask(c) & 1;
    }

private:
    std::array<std::uint64_t, 128> ascii_;
    std::vector<std::pair<char32_t, std::uint64_t>> others_;
    int length_;
};

// The edits from the term to word[0 .. n), or reach + 1 when that is more than reach. Each
// column of the edit table is kept as its vertical differences (VP, VN: +1, -1); D0 marks the
// cells equal to their upper-left neighbour, and TR those a swap of the last two characters
// reaches so.
template <typename Char>
int Edits(const Pattern& term, const Char* word, std::size_t n, int reach) {
    const std::uint64_t last = std::uint64_t{1} << (term.Length() - 1);
    std::uint64_t vp = ~std::uint64_t{0}, vn = 0, d0 = 0, previous = 0;
    int score = term.Length();
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t pm = term.Mask(word[j]);
        const std::uint64_t tr = ((~d0 & pm) << 1) & previous;
        d0 = (((pm & vp) + vp) ^ vp) | pm | vn | tr;
        const std::uint64_t hp = vn | ~(d0 | vp);
        const std::uint64_t hn = vp & d0;
        score += (hp & last) != 0;
        score -= (hn & last) != 0;
        const std::uint64_t x = (hp << 1) | 1;
        vn = x & d0;
        vp = (hn << 1) | ~(x | d0);
        previous = pm;
        // Each character left lowers the score by one at most.
        if (score - int(n - j - 1) > reach) return reach + 1;
    }
    return score;
}

// A word found within reach, and where it is.
struct Hit {
    int edits;
    bool far;         // whether its length is more than one character off the term's
    bool otherStart;  // whether it begins with another character than the term
    std::uint32_t rank;
    std::size_t length, at;
    bool ascii;
    auto Key() const { return std::tie(edits, far, otherStart, rank); }
};

// The best `count` hits so far, best first.
struct Best {
    std::size_t count = 0;
    std::vector<Hit> hits;
    bool Full() const { return hits.size() == count; }
    void Offer(const Hit& hit) {
        if (Full() && !(hit.Key() < hits.back().Key())) return;
        if (Full()) hits.pop_back();
        hits.insert(std::upper_bound(hits.begin(), hits.end(), hit,
                                     [](const Hit& a, const Hit& b) { return a.Key() < b.Key(); }),
                    hit);
    }
};

// One stretch of one bucket's ASCII or other words.
struct Stretch {
    std::size_t length;
    bool ascii;
    std::size_t begin, end;
};

constexpr std::size_t kWordsPerStretch = 8192;

template <typename Char>
void Search(const Pattern& term, std::uint64_t signature, int reach, const Char* words,
            const std::uint64_t* signatures, const std::uint32_t* ranks, const Stretch& s,
            Best* best) {
    const int allowedBits = 2 * reach;
    const std::size_t gap = std::size_t(std::abs(int(s.length) - term.Length()));
    for (std::size_t i = s.begin; i < s.end; ++i) {
        if (__builtin_popcountll(signatures[i] ^ signature) > allowedBits) continue;
        // Once full, a word must do better than the last kept; ranks rise within a stretch.
        const int within = best->Full() ? std::min(reach, best->hits.back().edits) : reach;
        if (int(gap) > within) return;
        const Char* word = words + i * s.length;
        const int edits = Edits(term, word, s.length, within);
        if (edits <= within)
            best->Offer(
                {edits, gap > 1, !term.StartsWith(word[0]), ranks[i], s.length, i, s.ascii});
    }
}

std::vector<char32_t> CodePoints(QByteArrayView utf8) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    for (std::size_t bytes = 1; p < end; p += bytes) out.push_back(DecodeAt(p, &bytes));
    return out;
}

}  // namespace

int EditsAllowed(std::size_t termChars) { return termChars <= 4 ? 1 : 2; }

std::size_t SuggestWords::Bytes() const {
    std::size_t bytes = buckets_.capacity() * sizeof(Bucket);
    for (const Bucket& b : buckets_)
        bytes += b.ascii.capacity() + b.wide.capacity() * sizeof(char32_t) +
                 (b.asciiSignature.capacity() + b.wideSignature.capacity()) * 8 +
                 (b.asciiRank.capacity() + b.wideRank.capacity()) * 4;
    return bytes;
}

QByteArray SuggestWords::Shown(std::size_t length, bool ascii, std::size_t at) const {
    const Bucket& b = buckets_[length];
    const std::uint32_t rank = ascii ? b.asciiRank[at] : b.wideRank[at];
    if (rank < index_->size()) return index_->WordAt(rank).toByteArray();
    if (ascii) return QByteArray(b.ascii.data() + at * length, qsizetype(length));
    return QString::fromUcs4(b.wide.data() + at * length, qsizetype(length)).toUtf8();
}

std::vector<QByteArray> NearestWords(const SuggestWords& words, QByteArrayView foldedTerm,
                                     std::size_t count) {
    const std::vector<char32_t> chars = CodePoints(foldedTerm);
    if (chars.empty() || chars.size() > kMaxChars || count == 0) return {};
    const Pattern term(chars);
    std::uint64_t signature = 0;
    for (char32_t c : chars) signature |= LetterBit(c);
    const int reach = EditsAllowed(chars.size());

    std::vector<Stretch> stretches;
    const std::size_t shortest = chars.size() > std::size_t(reach) ? chars.size() - reach : 1;
    for (std::size_t n = shortest; n <= std::min(words.MaxLength(), chars.size() + reach); ++n) {
        const SuggestWords::Bucket& b = words.BucketOf(n);
        for (const bool ascii : {true, false}) {
            const std::size_t size = ascii ? b.asciiRank.size() : b.wideRank.size();
            for (std::size_t at = 0; at < size; at += kWordsPerStretch)
                stretches.push_back({n, ascii, at, std::min(size, at + kWordsPerStretch)});
        }
    }
    std::vector<Best> found(stretches.size());
    auto search = [&](std::size_t i) {
        const Stretch& s = stretches[i];
        const SuggestWords::Bucket& b = words.BucketOf(s.length);
        found[i].count = count;
        if (s.ascii)
            Search(term, signature, reach, b.ascii.data(), b.asciiSignature.data(),
                   b.asciiRank.data(), s, &found[i]);
        else
            Search(term, signature, reach, b.wide.data(), b.wideSignature.data(), b.wideRank.data(),
                   s, &found[i]);
    };
    if (stretches.size() <= 2)
        for (std::size_t i = 0; i < stretches.size(); ++i) search(i);
    else
        CorePool::Instance().Run(stretches.size(), search);

    Best best;
    best.count = count;
    for (const Best& f : found)
        for (const Hit& hit : f.hits) best.Offer(hit);
    std::vector<QByteArray> out;
    for (const Hit& hit : best.hits) out.push_back(words.Shown(hit.length, hit.ascii, hit.at));
    return out;
}

}  // namespace tivor::store
