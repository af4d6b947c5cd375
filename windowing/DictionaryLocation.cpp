// SPDX-License-Identifier: MIT
#include "DictionaryLocation.h"

#include "Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

namespace tivor::windowing {

const char* const kInstallMarker = "Tivor.installed";

namespace {

const QString kFileName = QStringLiteral("Tivor.mdb");
const QString kMadeKey = QStringLiteral("dictionary/made");

// Written whole to a file of its own and flushed to disk, then given the name only if no
// other start of the program got there first: the name never holds half a copy, and a
// copy another start is already working on is never replaced.
bool CopyInto(const QString& bundled, const QString& own) {
    QFile source(bundled);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QString aside =
        own + QStringLiteral(".%1.new").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QSaveFile copy(aside);
    if (!copy.open(QIODevice::WriteOnly)) return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size()) {
            copy.cancelWriting();
            return false;
        }
    }
    if (!copy.commit()) return false;  // flushed to disk and named aside
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
    const bool named = QFile::rename(aside, own);  // refuses to replace an existing file
    if (!named) QFile::remove(aside);
    return named || QFile::exists(own);
}

}  // namespace

bool FolderWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".tivor-write-test-XXXXXX")));
    return probe.open();  // removed again when it goes
}

QString ChooseDictionary(const DictionaryPlaces& places, const AskForNewCopy& ask) {
    const QString bundled = QDir(places.appFolder).filePath(kFileName);
    const bool installed = QFile::exists(QDir(places.appFolder).filePath(kInstallMarker));
    // SQLite writes its journal beside the file, so the folder must be writable too.
    if (!installed && FolderWritable(places.appFolder)) return bundled;

    const QString own = QDir(places.dataFolder).filePath(kFileName);
    QSettings record(places.recordFile, QSettings::IniFormat);
    if (!QFile::exists(own)) {
        // The copy is named before it is noted, so a note with no file means the file went;
        // unless another start has just made it, which the second look sees.
        if (record.value(kMadeKey).toString() == own && !QFile::exists(own) && !ask(own)) return {};
        // When no copy can be made, opening the missing file says why.
        if (!QFile::exists(bundled) || !QDir().mkpath(places.dataFolder) || !CopyInto(bundled, own))
            return own;
    }
    if (record.value(kMadeKey).toString() != own) {
        record.setValue(kMadeKey, own);
        record.sync();
    }
    return own;
}

QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tivor/tivor.ini");
}

QString DictionaryPath(QWidget* parent) {
    DictionaryPlaces places;
    places.appFolder = AppFolder();
    places.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/tivor");
    places.recordFile = SettingsFile();
    return ChooseDictionary(places, [parent](const QString& missing) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Alert"),
                        QStringLiteral("Your dictionary is missing:\n%1\n\n"
                                       "Tivor made it for you the first time you started it, "
                                       "and your own words were kept only there. If you moved "
                                       "or renamed it, put it back and start Tivor again.\n\n"
                                       "Start with a new copy of the bundled dictionary instead?")
                            .arg(QDir::toNativeSeparators(missing)),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}

}  // namespace tivor::windowing
