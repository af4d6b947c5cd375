// SPDX-License-Identifier: MIT
#pragma once

#include "Dictionary.h"

#include <QString>

#include <vector>

namespace tivor::tools {

// Reads a dictd dictionary (its .index beside the .dict or .dict.dz) into entries:
// the headword as the entry's first line writes it, and the entry's text after that line,
// line breaks kept.
// The database's own "00database…" entries are left out.
bool ReadDictd(const QString& dictPath, std::vector<store::NewEntry>* entries, QString* error);

}  // namespace tivor::tools
