// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

namespace tivor::windowing {

// Asks the desktop to open a file in the viewer registered for its type. Like the
// platform shell, it reports nothing when the file or a viewer is missing.
void OpenWithDesktop(const QString& path);

// Replaces the desktop opener, e.g. in a test that wants to see which file was asked for.
// An empty function restores the desktop's.
using FileOpener = std::function<void(const QString& path)>;
void SetFileOpener(FileOpener opener);

}  // namespace tivor::windowing
