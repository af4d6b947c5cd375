// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QSize>

namespace tivor::windowing {

// Window layouts are measured in twips (1/1440 inch): 15 make one pixel at 96 dpi.
// Qt's device-independent pixels then scale the whole window on a high-dpi screen.
constexpr int Twips(int twips) { return (twips >= 0 ? twips + 7 : twips - 7) / 15; }
constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
constexpr QSize TwipsSize(int width, int height) { return QSize(Twips(width), Twips(height)); }

}  // namespace tivor::windowing
