#pragma once
// The tables of the story events, split by where they play.
#include "model/contentrows.h"
#include "model/monsterlevels.h"
#include "model/npccodes.h"
#include "story/storyengine.h"

namespace story {

// An event's number, one of those the content's steps may start
// (model/npccodes.h).
using npccodes::StoryEvent;

// A creature of a row, made at the level the row is made at
// (model/monsterlevels.h), carrying an item of a template the content must
// hold (model/contentrows.h).
consteval Spawn Creature(Int32 row, bool hostile, Place place, Int32 carries = 0) {
    return Spawn{row, monsterlevels::MadeAt(row).level, hostile, place,
                 carries == 0 ? 0 : contentrows::ItemType(carries)};
}

// An item of a template the content must hold, dropped in the event's room.
consteval Drop Dropped(Int32 type) { return Drop{contentrows::ItemType(type)}; }

// Events 101 to 114, the chain of the final dungeon.
std::vector<Event> Final_Chain();

}  // namespace story
