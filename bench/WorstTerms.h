// SPDX-License-Identifier: MIT
#pragma once

#include "WordIndex.h"

#include <QByteArray>

#include <vector>

namespace tivor::bench {

// The terms likeliest to be this dictionary's slowest, found in its own folded text rather
// than listed by hand: every character of the alphabet it is written in (the most common
// ones, which make up nearly all of it), the commonest pairs of them and the commonest
// grams of three characters; in the words alone, or the words and meanings. Folded, UTF-8.
std::vector<QByteArray> WorstTermCandidates(const store::WordIndex& index, bool meanings);

}  // namespace tivor::bench
