// SPDX-License-Identifier: MIT
#pragma once

#include "DbError.h"

#include <QString>

#include <vector>

namespace tivor::store {

struct NewEntry;

// Which of these entries the file holds already: the same word and meaning, as listed
// (without surrounding spaces; letter case and accents heeded). An entry that repeats an
// earlier one of the list is marked too, as it would be once that is added. Runs on a
// connection of its own to the file, in one read transaction, so that it can run on another
// thread than the dictionary's: the file is read once, keeping a hash of each row's pair and
// its Id, and a row whose hash an entry shares is read again by Id to compare exactly.
DbError FindStoredIn(const QString& file, const std::vector<NewEntry>& entries,
                     std::vector<bool>* stored);

}  // namespace tivor::store
