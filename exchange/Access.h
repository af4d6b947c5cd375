// SPDX-License-Identifier: MIT
#pragma once

#include "AccessRows.h"
#include "BoundedRun.h"
#include "Transfer.h"

#include <QString>

namespace tivor::exchange {

// True when the file is an Access (Jet or ACE) database: its header says "Standard Jet DB"
// or "Standard ACE DB" at byte 4.
bool IsAccessFile(const QString& path);

// How the Access reader is run: the program (tivor-access-reader beside Tivor) and how
// long it may take: in all, and without bringing a row (libmdb can loop on a damaged file).
struct AccessReader {
    QString program;
    RunLimits limits;
};

// What bringing an Access file over did.
struct Conversion {
    Outcome outcome;
    UnreadableText unreadable;  // of the rows that came over
};

// Makes a new Tivor dictionary at newPath from an Access file's EngToMalay table, every Id
// kept, new words numbered after the highest; checked (rows, integrity) before it is given
// the name. A file that does not hold what it declares (its table's rows, each long value's
// length) is refused as damaged. Never overwrites newPath; on failure leaves nothing
// there. outcome.count is the rows. progress is told rows read out of rows declared (0
// until the reader has said); returning false stops the reader, and nothing is made.
Conversion ConvertAccess(const AccessReader& reader, const QString& accessPath,
                         const QString& newPath, const Progress& progress = {});

// The start-up case: the Access file at path is converted beside itself, the original's
// bytes are kept under a name that says what they are ("Tivor (Access).mdb", never
// replacing a file), and the new dictionary (readable by its owner only) takes the name.
// On failure the original is left exactly as it was, at its name. What an earlier
// conversion cut off (by a crash, say) left beside the file is removed first.
struct InPlaceConversion {
    Outcome outcome;
    UnreadableText unreadable;
    QString keptAs;  // where the original is now
};
InPlaceConversion ConvertAccessInPlace(const AccessReader& reader, const QString& path,
                                       const Progress& progress = {});

// Removes what a conversion of the file at path that was cut off (by a crash, a kill) left
// beside it, unless another start of the program is converting it right now. Run at every
// start: the file may no longer be an Access file by then.
void RemoveConversionLeftovers(const QString& path);

// For the user, when some text could not be read whole: how many values, and a few of
// their words. Empty when all was read.
QString UnreadableNote(const UnreadableText& unreadable);

}  // namespace tivor::exchange
