// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

namespace tivor::windowing {

// Makes the window fonts available: Debian's look-alikes of the classic Windows faces
// are registered with the application when installed.
void LoadFonts();

// A font by its classic Windows face name, mapped to the nearest face on this system.
QFont ClassicFont(const QString& face, qreal points, bool bold);

}  // namespace tivor::windowing
