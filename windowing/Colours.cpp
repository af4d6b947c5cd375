// SPDX-License-Identifier: MIT
#include "Colours.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tivor::windowing {

namespace {

// The application palette is read afresh at each call, so the answer fits the palette of that
// moment. The functions below store the resulting colour in a widget, which therefore keeps it
// until they are called again.
QColor SystemColour(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
        case 5:
            return palette.color(QPalette::Base);  // window background
        case 8:
            return palette.color(QPalette::Text);  // window text
        case 13:
            return palette.color(QPalette::Highlight);
        case 14:
            return palette.color(QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Button);  // button face
        case 16:
            return palette.color(QPalette::Dark);  // button shadow
        case 17:
            return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 18:
            return palette.color(QPalette::ButtonText);
        // Inactive caption text: a light grey on the classic scheme; the palette's
        // midlight is the nearest role that every style fills.
        case 19:
            return palette.color(QPalette::Midlight);
        case 20:
            return palette.color(QPalette::Light);  // button highlight
        default:
            // Every other index ends here, so any low byte from 0 to 255 yields a colour.
            return palette.color(QPalette::Window);
    }
}

}  // namespace

QColor ClassicColour(quint32 value) {
    // Only the low byte counts as the index: 0x8000000F gives 15, the button face.
    if (value & 0x80000000u) return SystemColour(static_cast<int>(value & 0xFFu));
    // Red sits in the lowest byte, the reverse of Qt's own QRgb: 0x000000FF is pure red and
    // 0x00FF0000 pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void PaintAsButtonFace(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ClassicColour(kButtonFace));
    palette.setColor(QPalette::WindowText, ClassicColour(kButtonText));
    widget->setPalette(palette);
    // A child widget normally lets its parent show through; without this the Window colour set
    // above would not be painted.
    widget->setAutoFillBackground(true);
}

void SetTextColour(QWidget* widget, quint32 colour) {
    QPalette palette = widget->palette();
    // Only the WindowText role changes, which labels draw with; the background and its filling
    // stay as they were.
    palette.setColor(QPalette::WindowText, ClassicColour(colour));
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, quint32 colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ClassicColour(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace tivor::windowing
