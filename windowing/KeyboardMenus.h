// SPDX-License-Identifier: MIT
#pragma once

class QApplication;

namespace tivor::windowing {

// Alt, pressed and let go, puts the focus on the menu bar, and the arrow keys and Enter then
// open the menus, as on the desktop the windows were drawn for. The menus carry no access
// keys or shortcuts; without this a user without a mouse could not reach them at all.
void UseKeyboardMenus(QApplication& app);

}  // namespace tivor::windowing
