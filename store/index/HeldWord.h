// SPDX-License-Identifier: MIT
#pragma once

#include "WordIndex.h"

#include <QString>

namespace tivor::store {

// Whether the index lists the word itself (case and accents ignored, as a search does), not
// merely words that contain it: a binary search of the listing order, so a million words
// cost a few microseconds.
bool HoldsWord(const WordIndex& index, const QString& word);

}  // namespace tivor::store
