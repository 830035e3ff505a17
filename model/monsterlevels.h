#pragma once
// The monster rows the game's own code makes by number, each with the level
// it makes the row at: the map build's guardians and each dungeon's named
// characters and quest monsters (mapgen/), the story's scenes and the final
// dungeon's chain (story/), the creatures an item's use calls up
// (town/itemuse.cpp) and the thief made anew as it flees (adventure/). A row
// is made at one level wherever the code makes it. The makers take the level
// from here (MadeAt), and the check of the content requires every row and
// grows each row's stored figures to it (datastore/contentcheck.cpp): a
// monster's figures are its row's times its level, and must still fit their
// fields.
//
// Two kinds of monster are made at levels of their own: a map's random
// monsters, at most HighestRandomLevel of their dungeon, and the creatures
// the named characters' scripts call up, at the level their step gives
// (data/NPC_Step.txt), which the check holds to rules::kHighestMonsterLevel.
#include "model/numeric.h"

namespace monsterlevels {

struct Made {
    Int32 row = 0;  // Monsters.Monster_Num
    Int16 level = 0;
};

inline constexpr Made kMade[] = {
    // The guardians of the last rooms of dungeons 1 to 6.
    {999991, 15}, {999992, 25}, {999993, 35}, {999994, 45}, {100006, 10}, {100022, 10},
    // The named characters and quest monsters of dungeons 1 to 9; the
    // practice target, 100046, stands in most of them.
    {100046, 1},
    {100000, 10}, {22, 14}, {100001, 10}, {100013, 10}, {100012, 10}, {100015, 10}, {100016, 10}, {100039, 10},
    {100040, 10}, {100041, 5}, {100042, 10}, {100043, 5}, {100044, 5}, {100045, 5},
    {100003, 10}, {100004, 10}, {29, 24}, {100005, 10}, {100002, 10}, {100078, 10},
    {100007, 10}, {100008, 10}, {100017, 30}, {100019, 10}, {100087, 10}, {37, 30},
    {100014, 10}, {100020, 10}, {100021, 10},
    {100018, 10}, {100038, 60}, {100047, 60},
    {100025, 10}, {100024, 10},
    {100026, 10}, {100027, 10}, {100028, 10}, {100029, 10}, {100030, 10}, {100032, 65}, {100033, 65},
    {100034, 75}, {100037, 75}, {100035, 75},
    {100050, 10}, {100051, 10}, {100052, 65}, {100053, 65}, {145, 80}, {100055, 10}, {100054, 10}, {100058, 10},
    {100059, 10}, {100080, 10}, {100081, 85}, {100082, 10}, {100083, 10}, {100084, 85},
    {100062, 10}, {100063, 10}, {100064, 10}, {100065, 10}, {100085, 85},
    // The story's scenes: the Great Oak's earth elementals, the Moleman king
    // and his guards, the two who come through the portal.
    {100009, 25}, {100010, 25}, {100057, 85}, {168, 80}, {100060, 80}, {100061, 80},
    // The final dungeon's chain: the foes the hero fights one by one, the
    // fighters of its scenes and Baal'Zok.
    {100049, 100}, {100066, 105}, {100067, 110}, {100071, 115},
    {100068, 110}, {100074, 110}, {100069, 110}, {100070, 110}, {100072, 110}, {100073, 110},
    {100075, 110}, {100076, 110}, {100077, 110}, {999999, 150},
    // What an item's use calls up: the mist worm and the vision of death.
    {999998, 95}, {100086, 95},
};

// The row with the level the code makes it at. Asked of a row the table
// does not hold, the build stops here: every maker's level is in the table.
consteval Made MadeAt(Int32 row) {
    for (const Made& m : kMade)
        if (m.row == row) return m;
    throw "a monster row the game makes by number needs its level in model/monsterlevels.h";
}

// The level the code makes the row at; 0 for a row it never makes by number.
constexpr Int16 LevelOf(Int32 row) {
    for (const Made& m : kMade)
        if (m.row == row) return m.level;
    return 0;
}

// The highest level of a random monster of the dungeon's map: its rooms'
// levels run from the dungeon's base (10 times the dungeon, less 9) up with
// the distance from the village, to 9 more in the room before the last, and
// two draws move each monster up to 2 either way.
constexpr Int16 HighestRandomLevel(Int32 dungeon) { return static_cast<Int16>(10 * dungeon + 2); }

namespace detail {
constexpr bool EachRowOnce() {
    for (const Made& a : kMade) {
        int seen = 0;
        for (const Made& b : kMade) seen += a.row == b.row ? 1 : 0;
        if (seen != 1 || a.level < 1) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::EachRowOnce(), "each row is made at one level, 1 or more");

}  // namespace monsterlevels
