// SPDX-License-Identifier: MIT
#pragma once

// What a folder of backups holds, checked from outside: every backup listed opens as a
// whole dictionary, and nothing half-written is left.

#include <QString>
#include <QStringList>

namespace tivor::test {

// The words of every whole backup in the folder, newest first, each as its sorted words
// joined by commas; a backup that fails SQLite's integrity check is "damaged: <name>".
QStringList BackupContents(const QString& folder);
// The names in the folder that are no whole backup (what a backup cut short leaves).
QStringList Leftovers(const QString& folder);
// The words of a dictionary file, sorted, joined by commas.
QString WordsOf(const QString& path);

}  // namespace tivor::test
