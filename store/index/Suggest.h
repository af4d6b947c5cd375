// SPDX-License-Identifier: MIT
#pragma once

#include "WordIndex.h"

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tivor::store {

// The words a term that lists nothing is compared with: every distinct folded word of an
// index (met first at its first row in listing order) and, when asked, every distinct word of
// its folded meanings after them, grouped by their length in characters so that a term
// touches only the words a few edits can reach. Immutable once built; it keeps the index it
// was made from, whose words it shows.
class SuggestWords {
public:
    // The words of one length: plain ASCII words `length` bytes each back to back, the others
    // as `length` code points each; row for row a letter signature (see Signature in
    // Suggest.cpp) and the word's rank: its row in the index, or for a meaning's word the
    // index's size plus its place among those.
    struct Bucket {
        std::vector<char> ascii;
        std::vector<char32_t> wide;
        std::vector<std::uint64_t> asciiSignature, wideSignature;
        std::vector<std::uint32_t> asciiRank, wideRank;
    };

    // On the pool's cores as the calling thread runs its batches; stops early, and returns
    // null, once `stop` (when given) is set.
    static std::shared_ptr<const SuggestWords> Build(std::shared_ptr<const WordIndex> index,
                                                     bool withMeanings,
                                                     const std::atomic<bool>* stop = nullptr);

    const WordIndex* Index() const { return index_.get(); }
    bool WithMeanings() const { return withMeanings_; }
    std::size_t size() const { return words_; }
    // The memory it holds beyond the index.
    std::size_t Bytes() const;
    // Buckets by length in characters: bucket(n) holds the words of n characters.
    std::size_t MaxLength() const { return buckets_.empty() ? 0 : buckets_.size() - 1; }
    const Bucket& BucketOf(std::size_t length) const { return buckets_[length]; }
    // The word `at` of a bucket's ASCII or other words, as offered: a listed word as stored,
    // a meaning's word folded.
    QByteArray Shown(std::size_t length, bool ascii, std::size_t at) const;

private:
    friend class SuggestBuilder;
    std::shared_ptr<const WordIndex> index_;
    bool withMeanings_ = false;
    std::size_t words_ = 0;        // in all buckets
    std::vector<Bucket> buckets_;  // by length in characters, from 0
};

// The edits a term of this many characters may be away from a word offered: one up to four
// characters (two edits in a short term leave little of it), two from five.
int EditsAllowed(std::size_t termChars);

// Up to `count` words nearest to the folded term by optimal string alignment (a character
// inserted, deleted, changed, or two adjacent ones swapped, no character edited twice), at most
// EditsAllowed away: fewest edits first; then the words of about the term's length (one
// character more or less: a letter dropped or doubled is as likely a slip as one changed);
// then those that begin as the term does (a slip in the first letter is rarer); then by rank
// (listing order, the meanings' words after the listed ones). On the pool's cores.
std::vector<QByteArray> NearestWords(const SuggestWords& words, QByteArrayView foldedTerm,
                                     std::size_t count = 3);

}  // namespace tivor::store
