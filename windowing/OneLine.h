// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QLineEdit;
class QMenu;

namespace tivor::windowing {

// Text made one line: line breaks at its end are dropped (a line copied with its break ends
// in one), and every other line break (CR LF counting as one) becomes a space.
QString OneLine(const QString& text);

// Whatever the user pastes into the box (Ctrl+V, Shift+Insert, the context menu, the middle
// button) or drops on it arrives as OneLine of it, one undo step of its own. A single-line box
// would otherwise keep a pasted line break, show it as a space, and search for it. Text the
// program sets is left as it is.
void PasteAsOneLine(QLineEdit* edit);

// The context menu of such a box, not yet shown: the box's own, its Paste entry pasting as
// one line. Deleted when closed.
QMenu* OneLineMenu(QLineEdit* edit);

}  // namespace tivor::windowing
