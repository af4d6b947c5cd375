// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QString>

namespace tivor::exchange {

// Reads a dictd dictionary (FreeDict's form): NAME.index, each line a headword with where its
// entry lies in NAME.dict or NAME.dict.dz beside it. Given either file's path. The words are
// the headwords as each entry writes them on its first line (up to a pronunciation " /…/"
// or a part of speech " <…>"), capitals, accents and apostrophes kept; the index's own,
// folded key stands in only when that line gives none. The meaning is the rest of the
// entry, whole. The dictionary's own entries ("00databaseinfo" and the like) are left out.
// Every place the index names is checked against the texts.
ReadResult ReadDictd(const QString& path);

}  // namespace tivor::exchange
