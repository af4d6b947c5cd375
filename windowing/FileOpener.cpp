// SPDX-License-Identifier: MIT
#include "FileOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tivor::windowing {

namespace {

FileOpener& Opener() {
    static FileOpener opener;
    return opener;
}

}  // namespace

void OpenWithDesktop(const QString& path) {
    if (Opener()) {
        Opener()(path);
        return;
    }
    // A local-file URL: the path is never read as a command or as a URL of another kind.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetFileOpener(FileOpener opener) { Opener() = std::move(opener); }

}  // namespace tivor::windowing
