// SPDX-License-Identifier: MIT
#pragma once

class QAbstractButton;

namespace tivor::windowing {

// Enter (or the keypad's Enter) on the focused button presses it, as Space does, the way
// buttons behave on the desktop the windows were drawn for. The key goes no further, so it
// never also presses a window's default button.
void PressOnEnter(QAbstractButton* button);

// A dotted rectangle inside the button while it has the focus, however the focus came:
// the style's own mark is faint or missing on some buttons.
void MarkFocus(QAbstractButton* button);

}  // namespace tivor::windowing
