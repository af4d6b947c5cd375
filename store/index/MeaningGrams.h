// SPDX-License-Identifier: MIT
#pragma once

#include "Scan.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tivor::store {

// Which rows of one block of meanings can hold a term of three bytes or more, so that a rare
// term is confirmed on a few rows instead of scanning the block. Every three bytes that stand
// together in a row's folded word or meaning (a gram) are hashed to one of 65,536 buckets,
// and each bucket lists the rows (from the block's first, ascending) that hold one of its
// grams; a row that holds the term holds each of its grams, so it is in every bucket the
// term's grams fall in. A bucket that most rows are in keeps no list: it narrows nothing.
// The rows a lookup gives are candidates only (grams of other terms share buckets), which
// the scan confirms; that keeps the answer exactly the scan's.
//
// Made for one block's bytes as they are and never changed: a change to the block makes a
// block without grams, scanned until new ones are made.
class MeaningGrams {
public:
    // The grams of a block: its meanings (keys.first = 0), and the words of the same rows
    // (their first row the block's first row in the words).
    static std::shared_ptr<const MeaningGrams> Make(const Keys& words, const Keys& meanings);

    // The rows, from the block's first, that may hold needle[0..m) (m >= 3), ascending, in
    // *rows; false when the grams do not narrow them to few enough to be worth confirming
    // one by one (the block is then scanned).
    bool Candidates(const char* needle, std::size_t m, std::vector<std::uint16_t>* rows) const;
    // How many candidates the rarest of the needle's buckets gives (0 when none can match),
    // or SIZE_MAX when the block is to be scanned: what confirming them would cost.
    std::size_t Estimate(const char* needle, std::size_t m) const;

    std::size_t Bytes() const;

    static constexpr unsigned kBucketBits = 16;
    static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;

private:
    // The list of bucket b: null when no row is in it; empty when it keeps none.
    struct List {
        const std::uint16_t* begin = nullptr;
        const std::uint16_t* end = nullptr;
        bool present = false;
        std::size_t size() const { return std::size_t(end - begin); }
    };
    List ListOf(std::uint32_t bucket) const;
    // The needle's lists, rarest first, each bucket once, without those that keep none;
    // false when one of its buckets has no row at all (nothing here can match).
    bool ListsOf(const char* needle, std::size_t m, std::vector<List>* lists) const;

    bool usable_ = false;       // false: too many rows to number in 16 bits, always scanned
    std::size_t rowCount_ = 0;  // the block's rows
    std::vector<std::uint64_t> present_;  // a bit for every bucket some row is in
    std::vector<std::uint32_t> before_;   // per word of present_, its bits below that word
    std::vector<std::uint32_t> base_;     // per word of present_, where its buckets' lists begin
    // Per present bucket, where its list ends, from its word's base_ (it begins where the one
    // before in its word ends; an empty list is a bucket that keeps none). At most 64 lists
    // of kMostCandidates rows lie beyond a base_, so 16 bits hold it.
    std::vector<std::uint16_t> ends_;
    std::vector<std::uint16_t> rows_;  // every list's rows, one list after another
};

// The bucket of the gram that begins at p (three bytes).
inline std::uint32_t GramBucket(const char* p) {
    const std::uint32_t gram = std::uint32_t(static_cast<unsigned char>(p[0])) << 16 |
                               std::uint32_t(static_cast<unsigned char>(p[1])) << 8 |
                               static_cast<unsigned char>(p[2]);
    return (gram * 2654435761u) >> (32 - MeaningGrams::kBucketBits);
}

}  // namespace tivor::store
