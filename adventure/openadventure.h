#pragma once
// How the main menu's entry opens an adventure: makes the adventure window,
// runs its load (the map is built and the adventure starts), shows it and
// returns it; nullptr when nothing opened. A load that fails (the map
// could not be built) is told in a box ("number - description") and the
// window closes.
#include "model/numeric.h"

class QWidget;

QWidget* OpenAdventureWindow(Int32 dungeon);
