// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::windowing {

// The program's name, shown as the main window's caption.
QString AppTitle();
// The folder of the executable; the dictionary and the help file live there.
QString AppFolder();
// A file in the application folder.
QString AppFile(const QString& name);
// Closes every window at once and ends the event loop.
void EndProgram();

}  // namespace tivor::windowing
