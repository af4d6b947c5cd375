// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

namespace tivor::backup {

// How a step on the files ended: error is empty when it went through, else what stood in
// the way in the system's own words ("No space left on device") or, when the system gave
// none, SQLite's.
struct [[nodiscard]] Done {
    QString error;
    bool Ok() const { return error.isEmpty(); }
};

// A whole backup made: where it is and how many words it holds.
struct Made {
    QString path;
    qint64 words = 0;
};

// Copies the dictionary, consistent while other programs write to it, into the folder as
// BackupName(at) (a second later while that name is taken): written under its unfinished
// name, checked (integrity check, its words counted), flushed to the disk and only then
// renamed, so that a backup cut short is never listed. The folder is made when missing.
// run is when the run that makes it began: the backup is marked with it (RunOf).
Done MakeBackup(const QString& dictionaryPath, const QString& folder, const QDateTime& at,
                const QDateTime& run, Made* made);
// When the run that made a backup began, as MakeBackup marked it: its modification time.
QDateTime RunOf(const QString& backupPath);

// Where a restore puts its copy first: beside the dictionary, in the same folder, so that
// putting it in place is one rename.
QString RestoreCopyPath(const QString& dictionaryPath);
// A restore in two steps, the window closing the dictionary between them: the backup copied
// beside the dictionary, flushed and checked; then that copy renamed over the dictionary.
// Killed at any moment, the dictionary is either the old one or the backup, whole.
Done CopyForRestore(const QString& backupPath, const QString& dictionaryPath);
Done PutRestoreInPlace(const QString& dictionaryPath);

// A backup beside the dictionary as it is now: its words, how many more it holds (fewer when
// negative), and how many are otherwise (a word or meaning changed under the same Id, or one
// gone and another come, which the count does not tell).
struct Difference {
    qint64 words = 0;
    qint64 more = 0;
    qint64 changed = 0;
};
Done Compare(const QString& backupPath, const QString& dictionaryPath, Difference* difference);

}  // namespace tivor::backup
