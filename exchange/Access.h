// SPDX-License-Identifier: MIT
#pragma once

#include "Transfer.h"

#include <QString>

namespace tivor::exchange {

// True when the file is an Access (Jet or ACE) database: its header says "Standard Jet DB"
// or "Standard ACE DB" at byte 4.
bool IsAccessFile(const QString& path);

// How the Access reader is run: the program (tivor-access-reader beside Tivor) and how long
// it may take before it is stopped.
struct AccessReader {
    QString program;
    int timeLimitMs = 120000;
};

// Makes a new Tivor dictionary at newPath from an Access file's EngToMalay table, every Id
// kept, new words numbered after the highest; checked (rows, integrity) before it is given
// the name. Never overwrites newPath; on failure leaves nothing there. count is the rows.
Outcome ConvertAccess(const AccessReader& reader, const QString& accessPath,
                      const QString& newPath);

// The start-up case: the Access file at path is converted beside itself, the original's
// bytes are kept under a name that says what they are ("Tivor (Access).mdb", never
// replacing a file), and the new dictionary takes the name. On failure the original is
// left exactly as it was, at its name.
struct InPlaceConversion {
    Outcome outcome;
    QString keptAs;  // where the original is now
};
InPlaceConversion ConvertAccessInPlace(const AccessReader& reader, const QString& path);

}  // namespace tivor::exchange
