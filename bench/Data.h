// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::bench {

// A dictionary of `rows` made-up words (Indonesian-like syllables, a few with the rare
// term "xq"), meanings of 50-200 bytes, inserted in shuffled order. Made once and kept
// in `folder` for later runs.
QString MakeDictionary(const QString& folder, int rows);

}  // namespace tivor::bench
