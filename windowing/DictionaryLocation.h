// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tivor::windowing {

// Where the dictionary lives, and the folders that decide it.
struct DictionaryPlaces {
    QString appFolder;   // the program's folder, with the bundled Tivor.mdb
    QString dataFolder;  // the user's own folder for Tivor's data
    QString recordFile;  // where Tivor notes that it made the user's copy (an INI file)
};

// Asked when the user's copy, made here before, is gone: true to start on a fresh copy of
// the bundled dictionary. Given the missing file's path.
using AskForNewCopy = std::function<bool(const QString& missingPath)>;

// The dictionary the program works on:
// - an installed program (its folder holds the install marker, as after any cmake --install,
//   the Debian package or the Windows installer) always uses the user's own copy in the
//   data folder, root included; so does a program whose folder the user cannot write;
// - otherwise (a build tree, a portable folder) the Tivor.mdb beside the program.
// The user's copy is made from the bundled dictionary the first time, crash-safe, and never
// replaced: when a copy made before has gone, a new one is made only if ask agrees.
// Returns an empty path when the user declined.
QString ChooseDictionary(const DictionaryPlaces& places, const AskForNewCopy& ask);

// The real folders of this user and program; the question is asked in a message box.
QString DictionaryPath(QWidget* parent = nullptr);

// This user's settings file (an INI file), where the program notes what it must remember.
QString SettingsFile();

// The file an install puts beside the program.
extern const char* const kInstallMarker;

// Whether files can be made in a folder, found by making and removing one: permission bits
// and the platform's access checks do not tell (NTFS ACLs, root, read-only mounts).
bool FolderWritable(const QString& folder);

}  // namespace tivor::windowing
