// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

namespace tivor::windowing {

// A colour written as 0x00BBGGRR, or, with the top bit set, the system colour of that
// index, taken from the application palette.
QColor ClassicColour(quint32 value);

constexpr quint32 kButtonFace = 0x8000000F;
constexpr quint32 kButtonText = 0x80000012;
constexpr quint32 kInactiveCaptionText = 0x80000013;

// Paints a widget's background in the button-face colour, its text in button text: how an
// opaque label shows.
void PaintAsButtonFace(QWidget* widget);
// Sets a widget's text colour and, when given, its own background colour.
void SetTextColour(QWidget* widget, quint32 colour);
void SetBackground(QWidget* widget, quint32 colour);

}  // namespace tivor::windowing
