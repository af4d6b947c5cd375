// SPDX-License-Identifier: MIT
#include "BackupFiles.h"

#include "BackupCopy.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tivor::backup {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HHmmss");
const QString kUnfinished = QStringLiteral(".unfinished");

// "Tivor *.mdb.unfinished*": a backup cut short while it was written, or its journal.
bool IsUnfinished(const QString& fileName) {
    static const QString kPrefix = QStringLiteral("Tivor ");
    static const QString kMiddle = QStringLiteral(".mdb") + kUnfinished;
    const qsizetype middle = fileName.indexOf(kMiddle, kPrefix.size());
    return fileName.startsWith(kPrefix) && middle >= 0;
}

}  // namespace

QString BackupName(const QDateTime& at) {
    return QStringLiteral("Tivor %1.mdb").arg(at.toString(kFormat));
}

QDateTime TimeOfName(const QString& fileName) {
    // "Tivor " + 17 characters of the time + ".mdb", read by hand: the backups' thread reads
    // names too, and a regular expression's matcher keeps a stack for each thread.
    const QString prefix = QStringLiteral("Tivor "), suffix = QStringLiteral(".mdb");
    if (fileName.size() != prefix.size() + kFormat.size() + suffix.size() ||
        !fileName.startsWith(prefix) || !fileName.endsWith(suffix))
        return {};
    const QString time = fileName.mid(prefix.size(), kFormat.size());
    for (qsizetype i = 0; i < time.size(); ++i) {
        const bool digit = time[i].isDigit() && time[i].unicode() < 128;
        const bool wanted = kFormat[i].isLetter();
        if (digit != wanted || (!wanted && time[i] != kFormat[i])) return {};
    }
    return QDateTime::fromString(time, kFormat);
}

QString UnfinishedName(const QString& finalName) { return finalName + kUnfinished; }

QString DefaultFolder(const QString& dictionaryPath) {
    return QFileInfo(dictionaryPath).absoluteDir().filePath(QStringLiteral("backups"));
}

// The folder's files are listed without name filters and told apart by hand: QDir matches
// its filters with a regular expression, and the backups' thread lists the folder too (the
// stack Qt keeps for that matcher, a thread_local, faults as a MinGW thread ends, and then
// the Windows program never ends; exchange/Job.h says more).
std::vector<BackupFile> ListBackups(const QString& folder) {
    std::vector<BackupFile> found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QDateTime at = TimeOfName(name);
        if (at.isValid()) found.push_back({dir.filePath(name), at});
    }
    std::sort(found.begin(), found.end(),
              [](const BackupFile& a, const BackupFile& b) { return a.at > b.at; });
    return found;
}

void RemoveLeftovers(const QString& folder, const QString& dictionaryPath) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (IsUnfinished(name)) dir.remove(name);
    QFile::remove(RestoreCopyPath(dictionaryPath));
}

}  // namespace tivor::backup
