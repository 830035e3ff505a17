#pragma once
#include <QString>

namespace dbsettings {
// The password of the game data file: a setting whose default is the
// password the shipped file is keyed with.
QString DatabasePassword();
QString DefaultDatabasePassword();
}  // namespace dbsettings
