#pragma once
// Colours are kept as 32-bit values with red in the low byte (0x00BBGGRR),
// the form the data file and the game's tables use.
#include "model/numeric.h"

#include <QColor>

inline QColor BgrColor(Int32 bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline Int32 ToBgrColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
