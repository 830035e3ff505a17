#pragma once
// The one way from the main menu into an adventure and into the online
// window. The windows themselves belong to later parts of the game: main.cpp
// installs them here once, at start-up, and the main menu only calls
// BeginAdventure and OpenOnline. While nothing is installed (tests that do
// not need the windows) neither opens anything.
#include "model/numeric.h"

#include <QString>
#include <functional>

class QWidget;

namespace GameEntry {

// Opens the adventure window for dungeon d: makes it, runs its load (which
// builds the map with mdlMap::Build_Map(d), closing the progress window, and
// starts the adventure), shows it modeless and returns it. nullptr when
// nothing opened; the main menu then shows again.
using AdventureOpener = std::function<QWidget*(Int32 dungeon)>;
// Shows the online window and returns it; nullptr when nothing opened.
using OnlineOpener = std::function<QWidget*()>;
// The same, at its login page with the user's name filled in when one is
// given (the game's own window).
using OnlineLoginOpener = std::function<QWidget*(const QString& loginUser)>;

void InstallAdventure(AdventureOpener open);
void InstallOnline(OnlineOpener open);
void InstallOnline(OnlineLoginOpener open);
bool AdventureInstalled();
bool OnlineInstalled();

// Begins an adventure in dungeon d, whose name becomes the adventure
// window's caption: hides the main menu, shows the map-generation progress
// window unless d is 10 (a fixed map, built at once), opens the adventure
// window and sets its caption. Returns the adventure window, or nullptr when
// none opened.
QWidget* BeginAdventure(Int32 dungeon, const QString& dungeonName);

// Hides the main menu and shows the online window (at its login for
// loginUser when one is given); nullptr when none opened.
QWidget* OpenOnline(const QString& loginUser = QString());

// Forgets both installed windows (tests).
void Reset();

}  // namespace GameEntry
