#pragma once
// The display settings as the options dialog works on them: the eight
// message colours by row, the colours' defaults and their save for the
// current character.
#include "model/numeric.h"

namespace displayoptions {

constexpr int kColorCount = 8;

// Colour i (0 to 7): player hit, monster hit, monster drop, player death,
// item taken, monster death, spell cast, mantra, the order of the dialog's
// rows and of the stored columns.
Int32& Color_Slot(int i);

// Puts the eight colours back to their start-up values; the font and the
// filters stay as they are.
void Default_Colors();

// Stores the eight colours and the two filters for the current character.
void Save_Interface_Settings();

}  // namespace displayoptions
