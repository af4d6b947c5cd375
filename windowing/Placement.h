// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tivor::windowing {

// Where a window's frame goes: at the designed top-left corner when the whole window,
// frame and title bar included, fits the screen's available area there; otherwise moved
// (never resized) just far enough to be whole, or to the area's top-left corner when it
// is larger than the area.
QPoint KeepWhole(QPoint designedTopLeft, QSize outerSize, QRect available);

// The frame the window system puts around a top-level window, once it is known; before
// the window is first shown, a generous guess, so that a title bar is never forgotten.
QMargins FrameMargins(QWidget* window);

// Moves a top-level window to its designed place, kept whole on its screen; when the frame is
// not known yet, with the guess, and again once the window system has told the real frame.
void PlaceWhole(QWidget* window, QPoint designedTopLeft);

}  // namespace tivor::windowing
