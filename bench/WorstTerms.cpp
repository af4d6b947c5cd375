// SPDX-License-Identifier: MIT
#include "WorstTerms.h"

#include <QHash>
#include <algorithm>

namespace tivor::bench {

namespace {

// How many of each the candidates hold: the rest match fewer rows, and cost less.
constexpr std::size_t kLetters = 48, kPairs = 48, kGrams = 24;
// Every this-many-th row is counted: enough to rank what is common.
constexpr std::size_t kRowStep = 7;

// The characters of a folded key, each as its UTF-8 bytes.
std::vector<QByteArray> Characters(QByteArrayView key) {
    std::vector<QByteArray> out;
    // A byte of the form 10xxxxxx continues the character before it, so "aé" (61 C3 A9) splits
    // into "a" and "é". Since n starts at 1, a stray continuation byte at the front still moves i
    // on and the loop ends.
    for (qsizetype i = 0; i < key.size();) {
        qsizetype n = 1;
        while (i + n < key.size() && (static_cast<unsigned char>(key[i + n]) & 0xC0) == 0x80) ++n;
        out.emplace_back(key.data() + i, n);
        i += n;
    }
    return out;
}

// One Counts gathers all sampled texts, but each Add starts afresh, so no pair or gram spans two
// of them.
struct Counts {
    QHash<QByteArray, std::size_t> letters, pairs, grams;
    void Add(QByteArrayView key) {
        const std::vector<QByteArray> c = Characters(key);
        for (std::size_t i = 0; i < c.size(); ++i) {
            // A space is no letter here, yet it stays in the longer terms: "a b" counts the
            // letters a and b, the pairs "a " and " b", and the gram "a b".
            if (c[i] != " ") ++letters[c[i]];
            if (i + 1 < c.size()) ++pairs[c[i] + c[i + 1]];
            if (i + 2 < c.size()) ++grams[c[i] + c[i + 1] + c[i + 2]];
        }
    }
};

void TakeCommonest(const QHash<QByteArray, std::size_t>& counted, std::size_t most,
                   std::vector<QByteArray>* out) {
    std::vector<std::pair<std::size_t, QByteArray>> ranked;
    for (auto it = counted.cbegin(); it != counted.cend(); ++it)
        ranked.emplace_back(it.value(), it.key());
    // QHash has no fixed order, so equal counts are ranked by their bytes; otherwise the terms at
    // the cut could differ between runs.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (std::size_t i = 0; i < ranked.size() && i < most; ++i) out->push_back(ranked[i].second);
}

}  // namespace

std::vector<QByteArray> WorstTermCandidates(const store::WordIndex& index, bool meanings) {
    Counts counts;
    const store::Keys words = index.FoldedWords();
    for (std::size_t row = 0; row < index.size(); row += kRowStep) {
        // The last byte of a row's span is not part of the word: starts of 0 and 4 give a word of
        // 3 bytes.
        counts.Add(QByteArrayView(words.bytes + words.starts[row],
                                  words.starts[row + 1] - words.starts[row] - 1));
        if (meanings && index.HasMeanings()) counts.Add(index.FoldedMeaningAt(row));
    }
    std::vector<QByteArray> terms;
    TakeCommonest(counts.letters, kLetters, &terms);
    TakeCommonest(counts.pairs, kPairs, &terms);
    TakeCommonest(counts.grams, kGrams, &terms);
    return terms;
}

}  // namespace tivor::bench
