// SPDX-License-Identifier: MIT
#include "FileLife.h"

#include "Reloader.h"

#include <QDir>
#include <QFileInfo>

namespace tivor::store {

QString RefusalFor(FileState state, const QString& path, const QString& refused) {
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Any state other than kRewritten falls through to the wording for a replaced file. Both texts
    // fill %1 and %2 in a single arg call, so a "%2" inside the path itself is not substituted
    // again.
    if (state == FileState::kRewritten)
        return QStringLiteral(
                   "Another program has rewritten %1 in place since Tivor read it, so %2. The "
                   "list now shows the words the file holds now.")
            .arg(where, refused);
    return QStringLiteral(
               "Another file has taken the place of %1 since Tivor read it, so %2. The list "
               "now shows the words of the file that is there now.")
        .arg(where, refused);
}

WorkHold::WorkHold(std::shared_ptr<Reloader> reloader, std::shared_ptr<std::atomic<int>> holds)
    : holds_(std::move(holds)), reloader_(std::move(reloader)) {
    ++*holds_;
    // Blocks until a read in progress has given way, so once the constructor returns the
    // background read holds no lock.
    reloader_->Hold();
}

WorkHold::~WorkHold() {
    // Pauses are counted: with two holds alive, the first release leaves the reader paused and the
    // second lets it resume.
    reloader_->Release();
    --*holds_;
}

}  // namespace tivor::store
