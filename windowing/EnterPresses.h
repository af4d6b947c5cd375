#pragma once

class QAbstractButton;

namespace tivor::windowing {

// Enter (or the keypad's Enter) on the focused button presses it, as Space does, the way
// buttons behave on the desktop the windows were drawn for. The key goes no further, so it
// never also presses a window's default button.
void PressOnEnter(QAbstractButton* button);

}  // namespace tivor::windowing
