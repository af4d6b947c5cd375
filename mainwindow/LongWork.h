// SPDX-License-Identifier: MIT
#pragma once

#include "Job.h"

#include <QString>

class QWidget;

namespace tivor::mainwindow {

// How long work ended: cancelled when a Cancel stopped it; tooLate when Cancel was pressed
// after the work had begun to commit (exchange::Job::BeginCommit), which it then finished.
struct WorkEnd {
    bool cancelled = false;
    bool tooLate = false;
};

// The window's one runner of long work (an import's reading, comparing and writing, an
// export, the undo of an import, the Access conversion): the work runs on a thread of its
// own (exchange::Job), so that no event loop runs inside its transaction, behind a progress
// dialog shown at once with its label and the busy pointer. Until the work has ended the
// window paints and takes no input. Cancel is honest: it stops work that has not begun to
// commit, and otherwise the dialog says it came too late (tooLate) until the work ends.
// Without a cancel text the dialog has no Cancel button.
WorkEnd RunLongWork(QWidget* window, const QString& label, const QString& tooLate,
                    const exchange::Job::Work& work);

}  // namespace tivor::mainwindow
