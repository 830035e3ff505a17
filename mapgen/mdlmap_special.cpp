// Each dungeon's named characters, quest monsters and unusual monsters: who
// is made, at which level, where, how likely, what they carry and what is
// changed on them. The story scripts find them by their monster number.
#include "datastore/contentcheck.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap.h"
#include "mapgen/mdlmap_internal.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/monsterlevels.h"
#include "model/random.h"
#include "model/room.h"

#include <vector>

namespace mdlMap {

namespace {

// Decides whether one table entry is placed. Below and Above each compare one fresh roll with the
// entry's threshold; with x from 1 to 100, Below 40 places on 39 values and Above 20 on 80. A
// Group entry rolls nothing and follows the last decision of a non-Group entry above it, so
// dungeon 1's 100042 and its three Group rows appear together or not at all.
enum class Chance {
    Always,
    Below,  // happens when the roll x (1 to 100) is below the threshold
    Above,  // happens when x is above it
    Group,  // shares the roll of the entry above: all or none
};

// One row of a dungeon's table. The tables fill it by position, so the field order is part of
// every row, and fields left off take their defaults.
struct Placement {
    Chance chance;
    int threshold;
    monsterlevels::Made monster;  // the row, at its level
    RoomRule rule;
    // Reuses the room of the last entry that passed its roll, even if that entry's monster could
    // not be made. It is room 1 when no entry has passed yet.
    bool sameRoomAsPrevious = false;
    Int32 carries = 0;              // item template, 0 for nothing
    // Added straight after the row's own description, hence the leading space in each text.
    const char* appendDesc = nullptr;
    const char* newName = nullptr;
    bool fightable = false;         // NPC becomes 0
    Int32 hitPoints = 0;            // 0 keeps what the level gave
};

using R = RoomRule;
using C = Chance;
// A row at the level it is made at (model/monsterlevels.h).
consteval monsterlevels::Made M(Int32 row) { return monsterlevels::MadeAt(row); }
constexpr bool Same = true;
constexpr bool Own = false;

// Returns the dungeon's placements in the order they are tried, with dungeon d at element d - 1.
// The tables are built once, so the reference stays valid, and a number outside them gives the
// empty list.
const std::vector<Placement>& Table(Int32 dungeon) {
    static const std::vector<Placement> none;
    static const std::vector<std::vector<Placement>> tables = {
        // Dungeon 1
        {
            {C::Always, 0, M(100000), R::A},
            {C::Always, 0, M(22), R::B, Own, 100046, " This general bears the mark of the Inner Council."},
            {C::Always, 0, M(100001), R::Village, Own, 8061},
            {C::Always, 0, M(100013), R::E, Own, 100063},
            {C::Always, 0, M(100012), R::B},
            {C::Below, 40, M(100015), R::Village},
            {C::Below, 20, M(100016), R::C},
            {C::Below, 50, M(100039), R::C, Own, 100173},
            {C::Group, 0, M(100040), R::C},
            {C::Group, 0, M(100041), R::C, Own, 100175},
            {C::Below, 50, M(100042), R::C, Own, 100228},
            {C::Group, 0, M(100043), R::C, Own, 100235},
            {C::Group, 0, M(100044), R::C, Own, 100231},
            {C::Group, 0, M(100045), R::C},
        },
        // Dungeon 2
        {
            {C::Below, 60, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Below, 50, M(100003), R::B},
            {C::Below, 50, M(100004), R::D},
            {C::Group, 0, M(29), R::D, Own, 100048, " This Tentacle Beast is larger then the others."},
            {C::Below, 50, M(100005), R::Village},
            {C::Always, 0, M(100002), R::Village},
            {C::Below, 30, M(100016), R::C},
            {C::Below, 30, M(100078), R::C},
        },
        // Dungeon 3
        {
            {C::Below, 60, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Below, 50, M(100007), R::D, Own, 100060},
            {C::Group, 0, M(100008), R::D},
            {C::Below, 20, M(100016), R::C},
            {C::Below, 50, M(100017), R::D, Own, 100144, nullptr, nullptr, true},
            {C::Below, 30, M(100019), R::C, Own, 100145},
            {C::Below, 50, M(100087), R::D},
            {C::Group, 0, M(37), R::D, Own, 100295, " This brownie is giggling over a map in its hands."},
        },
        // Dungeon 4
        {
            {C::Below, 40, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100014), R::Village},
            {C::Below, 20, M(100016), R::C},
            {C::Above, 20, M(100020), R::D},
            {C::Group, 0, M(100021), R::D, Same},
        },
        // Dungeon 5
        {
            {C::Below, 40, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100018), R::Village},
            {C::Below, 20, M(100038), R::C, Own, 100222, nullptr, nullptr, true},
            {C::Always, 0, M(100047), R::Village},
        },
        // Dungeon 6
        {
            {C::Below, 40, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100025), R::Village},
            {C::Below, 50, M(100024), R::C},
        },
        // Dungeon 7
        {
            {C::Below, 60, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100026), R::C},
            {C::Always, 0, M(100027), R::C},
            {C::Always, 0, M(100028), R::C},
            {C::Always, 0, M(100029), R::C},
            {C::Below, 50, M(100030), R::C},
            {C::Always, 0, M(100032), R::C},
            {C::Always, 0, M(100033), R::C},
            {C::Always, 0, M(100034), R::C, Own, 0, nullptr, nullptr, true, 6500},
            {C::Always, 0, M(100037), R::C, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100035), R::C, Own, 0, nullptr, nullptr, true},
        },
        // Dungeon 8
        {
            {C::Below, 60, M(100046), R::B, Own, 0, nullptr, nullptr, true},
            {C::Always, 0, M(100050), R::Village},
            {C::Always, 0, M(100051), R::C, Own, 100250},
            {C::Always, 0, M(100052), R::C},
            {C::Always, 0, M(100053), R::C, Same},
            {C::Always, 0, M(145), R::C, Own, 100258, nullptr, "Horned Bucca"},
            {C::Always, 0, M(100055), R::C},
            {C::Always, 0, M(100054), R::C},
            {C::Always, 0, M(100058), R::C},
            {C::Always, 0, M(100059), R::Last},
            {C::Below, 100, M(100080), R::Village},
            {C::Below, 30, M(100081), R::C, Own, 100286, nullptr, nullptr, true},
            {C::Below, 50, M(100082), R::C},
            {C::Below, 40, M(100083), R::C},
            {C::Below, 40, M(100084), R::C, Own, 100290},
        },
        // Dungeon 9
        {
            {C::Always, 0, M(100062), R::Village},
            {C::Always, 0, M(100063), R::Last},
            {C::Always, 0, M(100064), R::C},
            {C::Always, 0, M(100065), R::C},
            {C::Below, 40, M(100085), R::C},
        },
    };
    if (dungeon < 1 || dungeon > static_cast<Int32>(tables.size())) return none;
    return tables[static_cast<std::size_t>(dungeon - 1)];
}

// Makes one Roll(100) for Below and Above and none for Always. It is never called for Group
// entries, so the number of draws a build takes depends on the table's mix of chances. Below 50
// succeeds on x = 49 and fails on x = 50.
bool Chance_Roll(const Placement& p) {
    if (p.chance == Chance::Always) return true;
    const int x = Roll(100);
    return p.chance == Chance::Below ? x < p.threshold : x > p.threshold;
}

}  // namespace

// Rules A to E each take one Rnd draw r, and n stays a double, so n / 2 is not rounded. With n =
// 10 and r below 1, A gives 2 to 5, B 4 to 8, C 2 to 9, D 2 to 6 and E 1 to 8. With n = 7, B is
// Int(3.5r + 2.5), so 2 to 5.
Int16 Special_Room(RoomRule rule) {
    const double n = RoomCount;
    double room = 0;
    switch (rule) {
        case RoomRule::A: room = num::Int((n - (n / 2 + 1)) * Rnd() + 2); break;
        case RoomRule::B: room = num::Int((n - n / 2) * Rnd() + n / 2 - 1); break;
        case RoomRule::C: room = num::Int((n - 2) * Rnd() + 2); break;
        case RoomRule::D: room = num::Int((n - n / 2) * Rnd() + 2); break;
        case RoomRule::E: room = num::Int((n - 2) * Rnd() + 1); break;
        case RoomRule::Village: room = 1; break;
        case RoomRule::Last: room = n; break;
    }
    // The rules are made for maps of four rooms or more; in smaller maps
    // they can point at room 0 (outside, not yet built) or past the last
    // room. Such a draw keeps to the rooms that exist.
    if (room < 1) room = 1;
    // With n = 3, B is Int(1.5r + 0.5), which is 0 or 1, and the lower clamp turns 0 into 1. With
    // n = 1, every rule ends at room 1.
    if (room > n) room = n;
    return static_cast<Int16>(room);
}

namespace detail {
// Every entry of every table is listed whatever its chance, so a row that only some draws place is
// still checked. A row several dungeons use, such as 100046, is listed once for each with that
// dungeon in its role; numbers past the last table add nothing.
void AddPlacementNeeds(std::vector<contentcheck::NeededRow>& out) {
    for (Int32 d = 1; d <= LastDungeon; ++d) {
        const QString whose = QStringLiteral("a named character or quest monster of dungeon %1").arg(d);
        for (const Placement& p : Table(d)) {
            out.push_back(detail::NeededMonster(p.monster.row, whose));
            if (p.carries != 0) out.push_back(detail::NeededItem(p.carries, QStringLiteral("an item of ") + whose));
        }
    }
}
}  // namespace detail

// Lists only Always entries, in table order with repeats kept. Rows decided by a roll are left out
// even when they are placed on most draws.
std::vector<Int32> Always_Placed(Int32 dungeon) {
    std::vector<Int32> out;
    for (const Placement& p : Table(dungeon))
        if (p.chance == Chance::Always) out.push_back(p.monster.row);
    return out;
}

// Needs rooms 1 to RoomCount already in MapRooms, as Create_Rooms makes them before calling here.
// Each entry takes its roll first and its room draw second, so reordering a table or changing a
// chance shifts every later draw of the build.
void Place_Special_Monsters(Int32 dungeon) {
    if (RoomCount < 1) return;
    IMapStore& store = MapStore();
    bool groupHappens = true;
    Int16 lastRoom = 1;
    for (const Placement& p : Table(dungeon)) {
        if (p.chance != Chance::Group) groupHappens = Chance_Roll(p);
        if (!groupHappens) continue;

        // Village, Last and Same rows draw nothing here. lastRoom is set before the monster is
        // made, so a monster that fails still fixes the room for a following Same row.
        const Int16 room = p.sameRoomAsPrevious ? lastRoom : Special_Room(p.rule);
        lastRoom = room;

        auto monster = store.Monster_Get(p.monster.row, p.monster.level);
        // A monster that could not be made is not placed, nor is anything
        // made for it.
        if (!monster || monster->MonsterNum() == -2) continue;

        // The item is made only once the monster exists. It is dropped without a message when it
        // comes back empty or numbered -2.
        if (p.carries != 0) {
            auto item = store.Item_Make(p.carries, 1, 1);
            if (item && item->ItemNum() != -2) monster->Add_Inventory_Item(item);
        }
        if (p.appendDesc) monster->SetMonsterDesc(monster->MonsterDesc() + QString::fromUtf8(p.appendDesc));
        if (p.newName) monster->SetMonsterName(QString::fromUtf8(p.newName));
        if (p.fightable) monster->SetNPC(0);
        // Both values are set, so the monster starts at full health at the new maximum, such as
        // 6500 for dungeon 7's 100034, in place of what its level gave.
        if (p.hitPoints != 0) {
            monster->SetHitPointsMax(p.hitPoints);
            monster->SetHitpoints(p.hitPoints);
        }

        // room lies within 1 to RoomCount through Special_Room's clamp or lastRoom, so it indexes
        // a built room. Monster and room are then linked both ways.
        const std::shared_ptr<clsRoom>& target = MapRooms[static_cast<std::size_t>(room)];
        monster->SetRoom(target);
        target->Monster_Add(monster);
    }
}

}  // namespace mdlMap
