// SPDX-License-Identifier: MIT
#include "Selection.h"

#include "LookUpTerm.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tivor::windowing {

// The primary selection comes first where the platform has one; the clipboard is read when
// LookUpTerm leaves nothing of it, not merely when it is missing.
QString SelectedTerm() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString term;
    if (clipboard->supportsSelection()) term = LookUpTerm(clipboard->text(QClipboard::Selection));
    if (term.isEmpty()) term = LookUpTerm(clipboard->text(QClipboard::Clipboard));
    return term;
}

}  // namespace tivor::windowing
