#pragma once
// Shared between the map generation sources only.
#include "model/numeric.h"

#include <QString>
#include <functional>
#include <vector>

namespace contentcheck {
struct NeededRow;
}

namespace mdlMap::detail {

// The progress of the build under way (nothing outside Build_Map): its
// steps to come, one step further, and its end.
void Progress_Start(int steps);
void Progress_Step();
void Progress_Done();

// What Create_Rooms calls last to show the adventure window.
const std::function<void()>& Show_Adventure_Window();

// The rows the guardians and the placements make monsters and items from.
void AddGuardianNeeds(std::vector<contentcheck::NeededRow>& out);
void AddPlacementNeeds(std::vector<contentcheck::NeededRow>& out);
contentcheck::NeededRow NeededMonster(Int32 number, const QString& role);
contentcheck::NeededRow NeededItem(Int32 type, const QString& role);

}  // namespace mdlMap::detail
