/*
 * Tests a room's holders of items, monsters and players, the exit table and release of the room
 * map. The room renumbers each item and monster it takes with room-local numbers from -2 downward.
 * Lookups that miss return a blank object numbered -1. Players are listed without being kept
 * alive. Exits match names exactly and stop at ten. The numbering test runs one table of steps
 * through both the item and the monster holder by way of the Holder function objects.
 */
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Defaults to number 0; the room replaces whatever number the item carries.
std::shared_ptr<clsItem> NewItem(Int32 number = 0) {
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(number);
    return item;
}

std::shared_ptr<clsMonster> NewMonster(Int32 monsterClass = 0) {
    auto m = std::make_shared<clsMonster>();
    m->SetMonsterClass(monsterClass);
    return m;
}

// The same numbering rule for the room's items and its monsters, driven
// through one table of steps.
struct Holder {
    // Used only to label failure messages.
    const char* name;
    std::function<Int32(clsRoom&)> add;  // adds a fresh object, returns the result
    // Removes the object holding the given number; a number the room lacks is expected to change
    // nothing.
    std::function<void(clsRoom&, Int32)> remove;
    std::function<Int16(const clsRoom&)> count;
};

// Built once on first call and shared by reference by every test that asks.
const std::vector<Holder>& Holders() {
    static const std::vector<Holder> holders = {
        {"items", [](clsRoom& r) { return r.Item_Add(NewItem(57)); },
         [](clsRoom& r, Int32 n) { r.Item_Remove(n); }, [](const clsRoom& r) { return r.ItemCount(); }},
        {"monsters", [](clsRoom& r) { return r.Monster_Add(NewMonster()); },
         [](clsRoom& r, Int32 n) { r.Monster_Remove(n); }, [](const clsRoom& r) { return r.MonsterCount(); }},
    };
    return holders;
}

struct NumberingStep {
    bool add;        // add a new object, or remove `number`
    Int32 number;    // the number the add must give, or the one to remove
    // The holder's expected size once the step has run.
    Int16 countAfter;
};

// Trace: adds give -2 and -3; removing -2 leaves 1, and the next add gives -4, not -2 again.
// Removing the absent -7 keeps 2. Removing -3 and -4 empties the room, after which numbering
// restarts at -2.
TEST(RoomNumbering, LocalNumbersCountDownNeverRiseOnRemovalAndRestartWhenEmpty) {
    const std::vector<NumberingStep> steps = {
        {true, -2, 1},  {true, -3, 2},
        {false, -2, 1}, {true, -4, 2},   // a removal never gives a number back
        {false, -7, 2},                  // a number the room does not hold changes nothing
        {false, -3, 1}, {false, -4, 0},
        {true, -2, 1},                   // an empty room starts again at -2
    };
    // A fresh room for each holder, so both start their numbering at -2.
    for (const Holder& h : Holders()) {
        clsRoom room;
        int i = 0;
        for (const NumberingStep& s : steps) {
            if (s.add)
                EXPECT_EQ(h.add(room), s.number) << h.name << " step " << i;
            else
                h.remove(room, s.number);
            EXPECT_EQ(h.count(room), s.countAfter) << h.name << " step " << i;
            ++i;
        }
    }
}

TEST(RoomItems, AnItemTakesTheRoomsNumberWhateverItCarriedAndIsFoundByIt) {
    clsRoom room;
    EXPECT_TRUE(room.Item_Get_All().empty());
    EXPECT_EQ(room.ItemCount(), 0);
    // The lookup on an empty floor returns a blank item, not null.
    EXPECT_EQ(room.Get_Item(-2)->ItemNum(), -1);  // empty floor: a blank item

    auto sword = NewItem(57);
    auto shield = NewItem(-2);  // a number from another holder means nothing here
    EXPECT_EQ(room.Item_Add(sword), -2);
    EXPECT_EQ(sword->ItemNum(), -2);
    EXPECT_EQ(room.Item_Add(shield), -3);
    EXPECT_EQ(room.Get_Item(-2), sword);
    EXPECT_EQ(room.Get_Item(-3), shield);
    // 57 was the sword's number before the room renumbered it, so it now misses, and the blank
    // returned is a separate object, not the sword.
    auto miss = room.Get_Item(57);
    EXPECT_EQ(miss->ItemNum(), -1);
    EXPECT_NE(miss, sword);

    // Item_Get_All returns the items in the order they were added.
    const auto all = room.Item_Get_All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], sword);
    EXPECT_EQ(all[1], shield);
}

TEST(RoomMonsters, LookupsByNumberClassAndPositionAnswerAMissWithABlank) {
    clsRoom room;
    EXPECT_EQ(room.Monster_Get_Num(-2)->MonsterNum(), -1);
    EXPECT_EQ(room.Monster_Get_Index(1)->MonsterNum(), -1);
    EXPECT_TRUE(room.Monster_Get_All().empty());

    // The guard and the twin share class 100001 so the class lookup's tie can be checked.
    auto rat = NewMonster(7), guard = NewMonster(100001), twin = NewMonster(100001);
    rat->SetMonsterNum(12);  // overwritten by the room
    room.Monster_Add(rat);
    room.Monster_Add(guard);
    room.Monster_Add(twin);
    EXPECT_EQ(rat->MonsterNum(), -2);
    EXPECT_EQ(twin->MonsterNum(), -4);

    EXPECT_EQ(room.Monster_Get_Num(-3), guard);
    EXPECT_EQ(room.Monster_Get_Class(100001), guard);  // the first added wins
    EXPECT_EQ(room.Monster_Get_Class(5)->MonsterNum(), -1);

    // Positions are 1-based and close up after a removal, so the guard moves from 2 to 1; 0 and
    // count + 1 both miss.
    room.Monster_Remove(-2);
    EXPECT_EQ(room.Monster_Get_Index(1), guard);  // the first still there
    EXPECT_EQ(room.Monster_Get_Index(2), twin);
    EXPECT_EQ(room.Monster_Get_Index(room.MonsterCount() + 1)->MonsterNum(), -1);
    EXPECT_EQ(room.Monster_Get_Index(0)->MonsterNum(), -1);
    const auto all = room.Monster_Get_All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], guard);
    EXPECT_EQ(all[1], twin);
}

TEST(RoomDefaults, ABlankRoomHasNoNumberNothingInItAndAnEmptyExitTable) {
    clsRoom room;
    EXPECT_EQ(room.RoomNum(), -1);
    EXPECT_EQ(room.Description(), QString());
    EXPECT_EQ(room.Gold(), 0);
    EXPECT_EQ(room.Visited(), 0);
    EXPECT_EQ(room.MonsterCount(), 0);
    EXPECT_EQ(room.PlayerCount(), 0);
    ASSERT_NE(room.Exits(), nullptr);
    EXPECT_EQ(room.Exits()->Count(), 0);

    // Setting null does not leave the room without exits; an empty table is put in its place.
    room.SetExits(nullptr);
    ASSERT_NE(room.Exits(), nullptr);  // made anew rather than left missing
    EXPECT_EQ(room.Exits()->Count(), 0);
}

TEST(RoomPlayers, ThePlayersCollectionListsAPlayerOnceAndDoesNotKeepItAlive) {
    clsRoom room;
    auto hero = std::make_shared<clsPlayer>();
    hero->SetPlayerNum(4);
    // Adding the same player twice still lists them once.
    room.Player_Add(hero);
    room.Player_Add(hero);
    EXPECT_EQ(room.PlayerCount(), 1);
    EXPECT_EQ(room.Player_Get(4), hero);
    EXPECT_EQ(room.Player_Get(5)->PlayerNum(), -1);
    ASSERT_EQ(room.Player_Get_All().size(), 1u);

    room.Player_Remove(4);
    EXPECT_EQ(room.PlayerCount(), 0);
    room.Player_Add(hero);
    // The room's entry does not own the player: once the test's only owning pointer goes, the
    // player is freed and the lookup by number 4 misses.
    std::weak_ptr<clsPlayer> watch = hero;
    hero.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(room.Player_Get(4)->PlayerNum(), -1);
}

TEST(Exits, NamesAreExactAtMostTenAndPositionsPastTheCountReadEmpty) {
    auto a = std::make_shared<clsRoom>(), b = std::make_shared<clsRoom>(), c = std::make_shared<clsRoom>();
    clsExit exits;
    EXPECT_EQ(exits.ExitName(1), QString());
    EXPECT_EQ(exits.Get_Room(QStringLiteral("North")), nullptr);

    // The second North is accepted and takes position 2, which is why East reads at 3, but a
    // lookup by name always finds the first.
    EXPECT_TRUE(exits.Add(QStringLiteral("North"), a));
    EXPECT_TRUE(exits.Add(QStringLiteral("North"), b));  // a second exit of the same name never wins
    EXPECT_TRUE(exits.Add(QStringLiteral("East"), c));
    EXPECT_EQ(exits.Get_Room(QStringLiteral("North")), a);
    EXPECT_EQ(exits.Get_Room(QStringLiteral("East")), c);
    // Names compare exactly, so other casings miss.
    EXPECT_EQ(exits.Get_Room(QStringLiteral("north")), nullptr);
    EXPECT_EQ(exits.Get_Room(QStringLiteral("NORTH")), nullptr);
    EXPECT_EQ(exits.Get_Room(QStringLiteral("South")), nullptr);

    // North, North, East and Door 4 to Door 10 make ten entries; the eleventh add returns false
    // and stores nothing.
    for (int i = 4; i <= 10; ++i) EXPECT_TRUE(exits.Add(QStringLiteral("Door %1").arg(i), a));
    EXPECT_EQ(exits.Count(), 10);
    EXPECT_FALSE(exits.Add(QStringLiteral("Eleventh"), b));
    EXPECT_EQ(exits.Count(), 10);
    EXPECT_EQ(exits.Get_Room(QStringLiteral("Eleventh")), nullptr);

    EXPECT_EQ(exits.ExitName(1), QStringLiteral("North"));
    EXPECT_EQ(exits.ExitName(3), QStringLiteral("East"));
    EXPECT_EQ(exits.ExitName(10), QStringLiteral("Door 10"));
    EXPECT_EQ(exits.ExitName(11), QString());
    // Positions are 1-based; 0, negatives and positions past the count read as an empty name.
    EXPECT_EQ(exits.ExitName(0), QString());
    EXPECT_EQ(exits.ExitName(-1), QString());
}

// The exits form cycles between rooms 1 to 3, the orc refers back to room 2, and its hate list
// refers to the hero. The test expects none of these links to keep anything alive once the rooms
// are dropped.
TEST(Map, ReleasingTheMapFreesEveryRoomAndWhatTheyHold) {
    // Rooms lead to one another both ways, monsters refer to their rooms and
    // items lie on the floors: dropping the array must still free it all.
    MapRooms.assign(4, nullptr);
    for (auto& r : MapRooms) r = std::make_shared<clsRoom>();
    MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
    for (int i = 1; i < 3; ++i) {
        MapRooms[i]->Exits()->Add(QStringLiteral("North"), MapRooms[i + 1]);
        MapRooms[i + 1]->Exits()->Add(QStringLiteral("South"), MapRooms[i]);
    }
    auto hero = std::make_shared<clsPlayer>();
    hero->SetPlayerNum(1);
    auto orc = std::make_shared<clsMonster>();
    MapRooms[2]->Monster_Add(orc);
    orc->SetRoom(MapRooms[2]);
    orc->Add_HateList(hero);
    MapRooms[3]->Item_Add(NewItem());
    // Rooms 1 to RoomCount are the ones released in the loop below; index 0 stays until the array
    // is cleared.
    RoomCount = 3;

    std::vector<std::weak_ptr<clsRoom>> rooms(MapRooms.begin(), MapRooms.end());
    std::weak_ptr<clsMonster> monster = orc;
    // The floor item took the room's first number, -2.
    std::weak_ptr<clsItem> item = MapRooms[3]->Get_Item(-2);
    // Drops the test's own owning pointer, so only room 2 holds the orc.
    orc.reset();

    EXPECT_EQ(MapRooms[2]->Exits()->Get_Room(QStringLiteral("North")), MapRooms[3]);
    // Rooms 1 to N go first, as the end of an adventure releases them.
    for (int i = 1; i <= RoomCount; ++i) MapRooms[static_cast<std::size_t>(i)].reset();
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(rooms[static_cast<std::size_t>(i)].expired()) << "room " << i;
    EXPECT_TRUE(monster.expired());
    EXPECT_TRUE(item.expired());
    EXPECT_FALSE(hero.use_count() > 1);  // the hate list never owned the character
    // Room 0 is still alive, but its exit now reads null: exits do not keep their target rooms
    // alive.
    EXPECT_EQ(MapRooms[0]->Exits()->Get_Room(QStringLiteral("Enter")), nullptr);
    MapRooms.clear();
    EXPECT_TRUE(rooms[0].expired());
    // Restores the globals so later tests find an empty map.
    RoomCount = 0;
}

}  // namespace
