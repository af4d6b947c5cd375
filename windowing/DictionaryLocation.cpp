#include "DictionaryLocation.h"

#include "Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tivor::windowing {

namespace {

const QString kFileName = QStringLiteral("Tivor.mdb");

}  // namespace

QString DictionaryPathFor(const QString& appFolder, const QString& userDataFolder) {
    const QString bundled = QDir(appFolder).filePath(kFileName);
    // SQLite writes its journal beside the file, so the folder must be writable too.
    if (QFileInfo(appFolder).isWritable()) return bundled;
    const QString own = QDir(userDataFolder).filePath(kFileName);
    if (!QFile::exists(own) && QFile::exists(bundled) && QDir().mkpath(userDataFolder)) {
        // Copied aside and moved into place, so a half-made copy never carries the name.
        const QString partial = own + QStringLiteral(".partial");
        QFile::remove(partial);
        if (QFile::copy(bundled, partial)) {
            QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
            if (!QFile::rename(partial, own)) QFile::remove(partial);
        }
    }
    return own;
}

QString DictionaryPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/tivor");
    return DictionaryPathFor(AppFolder(), data);
}

}  // namespace tivor::windowing
