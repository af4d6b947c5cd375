// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace tivor::windowing {

// The text the user has selected in any program, as a term to look up: on X11 the primary
// selection (what was last highlighted), else the clipboard; on Windows the clipboard.
// Cut by LookUpTerm; empty when nothing is selected.
QString SelectedTerm();

}  // namespace tivor::windowing
