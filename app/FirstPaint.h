// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace tivor::app {

// When the environment variable TIVOR_QUIT_AFTER_FIRST_PAINT is set, the program writes
// "painted" on a line of its standard output once the list's first paint has reached the
// screen, and ends: the benchmark times a whole start with it. Otherwise does nothing.
void QuitAfterFirstPaintIfAsked(QWidget* list);

}  // namespace tivor::app
