// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace tivor::backup {

// A whole backup in the folder: its path and the time its name gives.
struct BackupFile {
    QString path;
    QDateTime at;
};

// "Tivor 2027-01-03 045500.mdb": the name of a backup made at that time (to the second).
QString BackupName(const QDateTime& at);
// The time a backup's name gives; invalid for any other name (a leftover, another file).
QDateTime TimeOfName(const QString& fileName);
// What a backup is called while it is written: never listed, removed by RemoveLeftovers.
QString UnfinishedName(const QString& finalName);
// Where the dictionary's backups go when the settings name no folder: `backups` beside it.
QString DefaultFolder(const QString& dictionaryPath);
// The whole backups in the folder, newest first; unfinished ones and other files are not
// among them. Empty when the folder is missing.
std::vector<BackupFile> ListBackups(const QString& folder);
// Removes what a backup or a restore cut short left behind: unfinished backups in the
// folder, and the copy of a restore beside the dictionary.
void RemoveLeftovers(const QString& folder, const QString& dictionaryPath);

}  // namespace tivor::backup
