// SPDX-License-Identifier: MIT
#include "BackupFiles.h"

#include "BackupCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tivor::backup {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HHmmss");
const QString kUnfinished = QStringLiteral(".unfinished");

}  // namespace

QString BackupName(const QDateTime& at) {
    return QStringLiteral("Tivor %1.mdb").arg(at.toString(kFormat));
}

QDateTime TimeOfName(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^Tivor (\\d{4}-\\d\\d-\\d\\d \\d{6})\\.mdb$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch()) return {};
    return QDateTime::fromString(m.captured(1), kFormat);
}

QString UnfinishedName(const QString& finalName) { return finalName + kUnfinished; }

QString DefaultFolder(const QString& dictionaryPath) {
    return QFileInfo(dictionaryPath).absoluteDir().filePath(QStringLiteral("backups"));
}

std::vector<BackupFile> ListBackups(const QString& folder) {
    std::vector<BackupFile> found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("Tivor *.mdb")}, QDir::Files)) {
        const QDateTime at = TimeOfName(name);
        if (at.isValid()) found.push_back({dir.filePath(name), at});
    }
    std::sort(found.begin(), found.end(),
              [](const BackupFile& a, const BackupFile& b) { return a.at > b.at; });
    return found;
}

void RemoveLeftovers(const QString& folder, const QString& dictionaryPath) {
    QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("Tivor *.mdb") + kUnfinished + QLatin1Char('*')},
                       QDir::Files | QDir::Hidden))
        dir.remove(name);
    QFile::remove(RestoreCopyPath(dictionaryPath));
}

}  // namespace tivor::backup
