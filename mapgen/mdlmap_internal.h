#pragma once
// Shared between the map generation sources only.
#include <functional>

namespace mdlMap::detail {

// The progress of the build under way (nothing outside Build_Map): its
// steps to come, one step further, and its end.
void Progress_Start(int steps);
void Progress_Step();
void Progress_Done();

// What Create_Rooms calls last to show the adventure window.
const std::function<void()>& Show_Adventure_Window();

}  // namespace mdlMap::detail
