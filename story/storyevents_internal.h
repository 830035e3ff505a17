#pragma once
// The tables of the story events, split by where they play.
#include "story/storyengine.h"

namespace story {

// Events 101 to 114, the chain of the final dungeon.
std::vector<Event> Final_Chain();

}  // namespace story
