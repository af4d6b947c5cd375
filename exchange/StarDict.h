// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace tivor::exchange {

// A StarDict dictionary: NAME.ifo (what the dictionary is), NAME.idx (each headword with
// where its text lies) and NAME.dict or NAME.dict.dz (the texts, the latter gzip'd).

// Reads one from its .ifo file's path. The words are the index's headwords, exactly; the
// meanings the entries' texts whole (plain text, or markup as the dictionary keeps it; a
// sound or picture part is left out and counted in leftOut). Every size the files declare
// is checked against what they hold.
struct StarDictRead {
    ReadResult result;
    QString name;             // the dictionary's bookname
    std::size_t leftOut = 0;  // parts of entries that are not text (sounds, pictures)
};
StarDictRead ReadStarDict(const QString& ifoPath);

// Writes the entries as NAME.ifo, NAME.idx and NAME.dict beside ifoPath (plain text
// meanings, sametypesequence=m), the index sorted as StarDict readers look words up. Each file
// is written whole or not at all. A word that is empty or holds a NUL, and a meaning that holds
// a NUL, cannot be kept by the format, and text that is not UTF-8 or holds a control character
// below the tab would not be taken back in: such an entry is refused with its word named, and
// nothing is written. A word longer than the 255 bytes StarDict asks for (dictionaries hold
// whole sentences as headwords) is written whole: readers that keep to that length look it
// up by its beginning. Returns an empty string when all went through, or why not.
QString WriteStarDict(const QString& ifoPath, const std::vector<Record>& entries,
                      const QString& bookName);
// Why WriteStarDict would refuse the entry, or an empty string: for a caller that looks at
// each entry as it comes.
QString StarDictRefusal(QByteArrayView word, QByteArrayView meaning);

}  // namespace tivor::exchange
