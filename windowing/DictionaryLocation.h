#pragma once

#include <QString>

namespace tivor::windowing {

// The dictionary the program works on. Beside the executable when that folder can be
// written (a build tree, a portable folder, Windows); when it cannot (installed for all
// users), the user's own copy in their data folder, made from the bundled dictionary the
// first time and never overwritten afterwards.
QString DictionaryPath();

// The same choice for a given program folder and data folder.
QString DictionaryPathFor(const QString& appFolder, const QString& userDataFolder);

}  // namespace tivor::windowing
