// SPDX-License-Identifier: MIT
#include "BackupCheck.h"

#include "BackupFiles.h"
#include "Fixture.h"

#include <QDir>

namespace tivor::test {

// Turns backup folders and dictionary files into plain strings for tests to compare:
// BackupContents gives WordsOf's text for each file ListBackups accepts, and Leftovers the names
// TimeOfName rejects.
QString WordsOf(const QString& path) {
    QStringList words = OtherConnection(path).Words();
    words.sort();
    return words.join(QLatin1Char(','));
}

QStringList BackupContents(const QString& folder) {
    QStringList out;
    for (const backup::BackupFile& f : backup::ListBackups(folder)) {
        // Checked first, so that words are not read from a file that fails.
        if (OtherConnection(f.path).IntegrityCheck() != QStringLiteral("ok"))
            out << QStringLiteral("damaged: ") + f.path;
        else
            out << WordsOf(f.path);
    }
    return out;
}

QStringList Leftovers(const QString& folder) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!backup::TimeOfName(name).isValid()) out << name;
    return out;
}

}  // namespace tivor::test
