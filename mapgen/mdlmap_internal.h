#pragma once
// Shared between the map generation sources only.
#include <functional>

namespace mdlMap::detail {

// The progress window's bar: its maximum and value, and one step up.
void Progress_Start(int maximum);
void Progress_Step();

// What Create_Rooms calls last to show the adventure window.
const std::function<void()>& Show_Adventure_Window();

}  // namespace mdlMap::detail
