#pragma once
// How the main menu's entry opens an adventure: makes the adventure window,
// runs its load (the map is built and the adventure starts), shows it and
// returns it; nullptr when nothing opened.
#include "model/numeric.h"

class QWidget;

QWidget* OpenAdventureWindow(Int32 dungeon);
