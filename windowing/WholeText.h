// SPDX-License-Identifier: MIT
#pragma once

class QLabel;
class QWidget;

namespace tivor::windowing {

// Whether the label's text, wrapped as the label wraps it, fits the room the label draws it in.
bool TextFits(const QLabel* label);

// Narrows the font of every label under `window` whose text does not fit, a little at a time,
// until it does: the faces that stand in for the classic ones here, or at another scale, run a
// few per cent wider than those the windows were drawn for, and a label keeps its designed
// place and size. Call it once the labels have their texts and fonts.
void KeepLabelsWhole(QWidget* window);

}  // namespace tivor::windowing
