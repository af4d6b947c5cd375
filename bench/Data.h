// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <iterator>

namespace tivor::bench {

// A dictionary of `rows` made-up words (Indonesian-like syllables, a few with the rare
// term "xq"), meanings of 50-200 bytes, inserted in shuffled order. Made once and kept
// in `folder` for later runs.
QString MakeDictionary(const QString& folder, int rows);

// Where the benchmark keeps its dictionaries: $TIVOR_BENCH_DATA, or bench-data beside it.
QString DataFolder();

// Real headwords in many scripts (bench/make-real-dictionary.sh): about a million words of
// German, Japanese and Hungarian, most of them not plain ASCII. Empty when not made yet.
QString RealDictionaryPath();
inline const char* const kRealTerms[] = {
    "", "a", "n", "s", "e", "ung", "\xE3\x81\xAE" /* の */, "\xC3\xB6" /* ö */, "xq", "schaft"};
inline constexpr int kRealTermCount = int(std::size(kRealTerms));

}  // namespace tivor::bench
