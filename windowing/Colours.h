#pragma once

#include <QColor>
#include <QtGlobal>

namespace tivor::windowing {

// A colour written as 0x00BBGGRR, or, with the top bit set, the system colour of that
// index, taken from the application palette.
QColor ClassicColour(quint32 value);

}  // namespace tivor::windowing
