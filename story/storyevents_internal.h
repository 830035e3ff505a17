#pragma once
// The tables of the story events, split by where they play.
#include "model/monsterlevels.h"
#include "story/storyengine.h"

namespace story {

// A creature of a row, made at the level the row is made at
// (model/monsterlevels.h).
consteval Spawn Creature(Int32 row, bool hostile, Place place, Int32 carries = 0) {
    return Spawn{row, monsterlevels::MadeAt(row).level, hostile, place, carries};
}

// Events 101 to 114, the chain of the final dungeon.
std::vector<Event> Final_Chain();

}  // namespace story
