// The named characters and quest monsters of each dungeon: who is placed
// where with what, the chance groups, the shared rooms, the room rules in
// small and large maps, and entries the store cannot make.
#include "map_fakes.h"
#include "map_test_env.h"
#include "model/item.h"
#include "model/monster.h"
#include "support/qt_print.h"

#include <map>

namespace {

using mdlMap::RoomRule;

// Unset fields read as carrying nothing, NPC -1, unchanged name and description, and 100 hit
// points, so {100000, 10, 6} means monster 100000 at level 10 in room 6 with those defaults.
struct Placed {
    Int32 monster;
    Int16 level;
    Int16 room;
    Int32 carries = 0;
    Int16 npc = -1;
    QString name = {};  // empty: the name it was made with
    QString desc = {};  // empty: the description it was made with
    Int32 hitPoints = 100;
    bool operator==(const Placed& o) const {
        return monster == o.monster && level == o.level && room == o.room && carries == o.carries &&
               npc == o.npc && name == o.name && desc == o.desc && hitPoints == o.hitPoints;
    }
};
void PrintTo(const Placed& p, std::ostream* os) {
    *os << "{" << p.monster << " L" << p.level << " room " << p.room << " carries " << p.carries << " NPC " << p.npc
        << " \"" << p.name.toStdString() << "\" \"" << p.desc.toStdString() << "\" HP " << p.hitPoints << "}";
}

// What the store made by number and the map now holds, in the order made.
std::vector<Placed> Placements(const RecordingStore& store) {
    // Monsters already freed, or made but never put in a room, are skipped, so only monsters the
    // map kept are listed.
    std::vector<Placed> out;
    for (const auto& made : store.madeByNumber) {
        const auto m = made.lock();
        if (!m) continue;
        const auto room = m->Room();
        if (!room) continue;
        // The room's lookup by class must find this very monster, and the monster must carry at
        // most one item at full hit points.
        EXPECT_EQ(room->Monster_Get_Class(m->MonsterClass()), m);
        const auto items = m->Get_All_Inventory_Item();
        EXPECT_LE(items.size(), 1u);
        EXPECT_EQ(m->HitPointsMax(), m->Hitpoints());
        Placed p{m->MonsterClass(), m->Level(), static_cast<Int16>(room->RoomNum()),
                 items.empty() ? 0 : items.front()->TypeNum(), m->NPC()};
        const QString madeName = QStringLiteral("Monster %1").arg(m->MonsterClass());
        const QString madeDesc = QStringLiteral("Desc %1.").arg(m->MonsterClass());
        // Name and description are compared with what Monster_Get gave, so only text changed by
        // placement shows up in the expected tables.
        p.name = m->MonsterName() == madeName ? QString() : m->MonsterName();
        p.desc = m->MonsterDesc() == madeDesc ? QString() : m->MonsterDesc();
        p.hitPoints = m->Hitpoints();
        out.push_back(p);
    }
    return out;
}

struct TableCase {
    const char* what;
    Int32 dungeon;
    std::vector<float> draws;
    std::vector<Placed> placed;
};

// With 20 rooms and a room draw of 0.5 the rules give: A 6, B 14, C 11,
// D 7, E 10. A chance draw of 0 gives x = 1, 0.5 gives 51, 0.99 gives 100.
const std::vector<TableCase>& Tables() {
    // The draws of each case are used front to back by a ScriptedRandomSource. placed lists what
    // Monster_Get made, in the order it was called.
    static const std::vector<TableCase> cases = {
        {"dungeon 1, every group", 1,
         {.5f, .5f, .5f, .5f, 0, 0, .5f, 0, .5f, .5f, .5f, 0, .5f, .5f, .5f, .5f},
         {{100000, 10, 6},
          {22, 14, 14, 100046, -1, {}, "Desc 22. This general bears the mark of the Inner Council."},
          {100001, 10, 1, 8061},
          {100013, 10, 10, 100063},
          {100012, 10, 14},
          {100015, 10, 1},
          {100016, 10, 11},
          {100039, 10, 11, 100173},
          {100040, 10, 11},
          {100041, 5, 11, 100175},
          {100042, 10, 11, 100228},
          {100043, 5, 11, 100235},
          {100044, 5, 11, 100231},
          {100045, 5, 11}}},
        {"dungeon 1, no group", 1,
         {.5f, .5f, .5f, .5f, .99f, .99f, .99f, .99f},
         {{100000, 10, 6},
          {22, 14, 14, 100046, -1, {}, "Desc 22. This general bears the mark of the Inner Council."},
          {100001, 10, 1, 8061},
          {100013, 10, 10, 100063},
          {100012, 10, 14}}},
        {"dungeon 2, every group", 2,
         {0, .5f, 0, .5f, 0, .5f, .5f, 0, 0, .5f, 0, .5f},
         {{100046, 1, 14, 0, 0},
          {100003, 10, 14},
          {100004, 10, 7},
          {29, 24, 7, 100048, -1, {}, "Desc 29. This Tentacle Beast is larger then the others."},
          {100005, 10, 1},
          {100002, 10, 1},
          {100016, 10, 11},
          {100078, 10, 11}}},
        {"dungeon 2, no group", 2, {.99f, .99f, .99f, .99f, .99f, .99f}, {{100002, 10, 1}}},
        {"dungeon 3, every group", 3,
         {0, .5f, 0, .5f, .5f, 0, .5f, 0, .5f, 0, .5f, 0, .5f, .5f},
         {{100046, 1, 14, 0, 0},
          {100007, 10, 7, 100060},
          {100008, 10, 7},
          {100016, 10, 11},
          {100017, 30, 7, 100144, 0},
          {100019, 10, 11, 100145},
          {100087, 10, 7},
          {37, 30, 7, 100295, -1, {}, "Desc 37. This brownie is giggling over a map in its hands."}}},
        {"dungeon 3, no group", 3, {.99f, .99f, .99f, .99f, .99f, .99f}, {}},
        {"dungeon 4, every group", 4,
         {0, .5f, 0, .5f, .5f, .5f},
         {{100046, 1, 14, 0, 0}, {100014, 10, 1}, {100016, 10, 11}, {100020, 10, 7}, {100021, 10, 7}}},
        {"dungeon 4, no group (its pair needs x above 20)", 4, {.99f, .99f, 0}, {{100014, 10, 1}}},
        {"dungeon 5, every group", 5,
         {0, .5f, 0, .5f},
         {{100046, 1, 14, 0, 0}, {100018, 10, 1}, {100038, 60, 11, 100222, 0}, {100047, 60, 1}}},
        {"dungeon 5, no group", 5, {.99f, .99f}, {{100018, 10, 1}, {100047, 60, 1}}},
        {"dungeon 6, every group", 6, {0, .5f, 0, .5f}, {{100046, 1, 14, 0, 0}, {100025, 10, 1}, {100024, 10, 11}}},
        {"dungeon 6, no group", 6, {.99f, .99f}, {{100025, 10, 1}}},
        {"dungeon 7, every group", 7,
         {0, .5f, .5f, .5f, .5f, .5f, 0, .5f, .5f, .5f, .5f, .5f, .5f},
         {{100046, 1, 14, 0, 0},
          {100026, 10, 11},
          {100027, 10, 11},
          {100028, 10, 11},
          {100029, 10, 11},
          {100030, 10, 11},
          {100032, 65, 11},
          {100033, 65, 11},
          {100034, 75, 11, 0, 0, {}, {}, 6500},
          {100037, 75, 11, 0, 0},
          {100035, 75, 11, 0, 0}}},
        {"dungeon 7, no group", 7,
         {.99f, .5f, .5f, .5f, .5f, .99f, .5f, .5f, .5f, .5f, .5f},
         {{100026, 10, 11},
          {100027, 10, 11},
          {100028, 10, 11},
          {100029, 10, 11},
          {100032, 65, 11},
          {100033, 65, 11},
          {100034, 75, 11, 0, 0, {}, {}, 6500},
          {100037, 75, 11, 0, 0},
          {100035, 75, 11, 0, 0}}},
        {"dungeon 8, every group", 8,
         {0, .5f, .5f, .5f, .5f, .5f, .5f, .5f, 0, 0, .5f, 0, .5f, 0, .5f, 0, .5f},
         {{100046, 1, 14, 0, 0},
          {100050, 10, 1},
          {100051, 10, 11, 100250},
          {100052, 65, 11},
          {100053, 65, 11},
          {145, 80, 11, 100258, -1, "Horned Bucca"},
          {100055, 10, 11},
          {100054, 10, 11},
          {100058, 10, 11},
          {100059, 10, 20},
          {100080, 10, 1},
          {100081, 85, 11, 100286, 0},
          {100082, 10, 11},
          {100083, 10, 11},
          {100084, 85, 11, 100290}}},
        {"dungeon 8, no group (x = 100 is not below 100)", 8,
         {.99f, .5f, .5f, .5f, .5f, .5f, .5f, .99f, .99f, .99f, .99f, .99f},
         {{100050, 10, 1},
          {100051, 10, 11, 100250},
          {100052, 65, 11},
          {100053, 65, 11},
          {145, 80, 11, 100258, -1, "Horned Bucca"},
          {100055, 10, 11},
          {100054, 10, 11},
          {100058, 10, 11},
          {100059, 10, 20}}},
        {"dungeon 9, every group", 9,
         {.5f, .5f, 0, .5f},
         {{100062, 10, 1}, {100063, 10, 20}, {100064, 10, 11}, {100065, 10, 11}, {100085, 85, 11}}},
        {"dungeon 9, no group", 9, {.5f, .5f, .99f},
         {{100062, 10, 1}, {100063, 10, 20}, {100064, 10, 11}, {100065, 10, 11}}},
    };
    return cases;
}

// Each case gets a fresh store and 20 empty rooms. Remaining() of 0 shows the table used exactly
// its scripted draws. The room count shows that nothing beyond the listed monsters was placed.
TEST_F(MapTest, EachDungeonPlacesItsTable) {
    for (const auto& c : Tables()) {
        SCOPED_TRACE(c.what);
        RecordingStore store;
        Make_Empty_Rooms(20);
        ScriptedRandomSource src;
        for (float d : c.draws) src.Push(d);
        SetRandomSource(&src);

        mdlMap::Place_Special_Monsters(c.dungeon);

        EXPECT_EQ(Placements(store), c.placed);
        EXPECT_EQ(src.Remaining(), 0u);
        for (const auto& call : store.CallsOf("Item_Make")) {
            // Every template item is asked for with suffix 1 and prefix 1.
            EXPECT_EQ(call.args[1], 1);
            EXPECT_EQ(call.args[2], 1);
        }
        std::size_t inRooms = 0;
        for (Int16 r = 1; r <= 20; ++r) inRooms += static_cast<std::size_t>(MapRooms[static_cast<std::size_t>(r)]->MonsterCount());
        EXPECT_EQ(inRooms, c.placed.size());
    }
}

// Dungeons without a table must neither call the store nor draw a random number.
TEST_F(MapTest, DungeonsWithoutATablePlaceNothing) {
    for (Int32 dungeon : {-1, 0, 10, 11}) {
        RecordingStore store;
        Make_Empty_Rooms(20);
        ScriptedRandomSource noDraws;
        SetRandomSource(&noDraws);
        mdlMap::Place_Special_Monsters(dungeon);
        EXPECT_TRUE(store.calls.empty()) << dungeon;
        EXPECT_EQ(noDraws.Draws(), 0) << dungeon;
    }
}

// Runs 400 seeds of the game's own random source. Each group must appear whole or not at all, and
// the rule ranges must hold for 20 rooms.
TEST_F(MapTest, GroupsComeAllOrNoneAndPairsShareTheirRoom) {
    std::map<std::string, int> seen;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        SeededRandom random(seed);
        for (Int32 dungeon : {1, 4, 8}) {
            RecordingStore store;
            Make_Empty_Rooms(20);
            mdlMap::Place_Special_Monsters(dungeon);
            std::map<Int32, Int16> room;
            for (const auto& p : Placements(store)) room[p.monster] = p.room;
            auto group = [&](std::initializer_list<Int32> members, const std::string& name) {
                std::size_t present = 0;
                for (Int32 m : members) present += room.count(m);
                EXPECT_TRUE(present == 0 || present == members.size()) << name << ", seed " << seed;
                if (present) ++seen[name];
            };
            if (dungeon == 1) {
                group({100039, 100040, 100041}, "dungeon 1, 8 to 10");
                group({100042, 100043, 100044, 100045}, "dungeon 1, 11 to 14");
                // operator[] gives 0 for a monster that was not placed, so these checks also fail
                // when it is absent.
                EXPECT_TRUE(room[100000] >= 2 && room[100000] <= 10) << "rule A";
                EXPECT_TRUE(room[100012] >= 9 && room[100012] <= 18) << "rule B";
                EXPECT_TRUE(room[100013] >= 1 && room[100013] <= 18) << "rule E";
                if (room.count(100016)) {
                    EXPECT_TRUE(room[100016] >= 2 && room[100016] <= 19) << "rule C";
                }
            } else if (dungeon == 4) {
                group({100020, 100021}, "dungeon 4, 4 and 5");
                if (room.count(100020)) {
                    EXPECT_EQ(room[100020], room[100021]);
                    EXPECT_TRUE(room[100020] >= 2 && room[100020] <= 11) << "rule D";
                }
            } else {
                // at() throws if either monster is missing, so both must be placed on every seed
                // and share a room.
                EXPECT_EQ(room.at(100052), room.at(100053));
                if (room.count(100080)) ++seen["dungeon 8, 11"];
            }
        }
    }
    // 49, 80 and 99 maps in 100, give or take what 400 maps allow.
    EXPECT_GT(seen["dungeon 1, 11 to 14"], 150);
    EXPECT_LT(seen["dungeon 1, 11 to 14"], 250);
    EXPECT_GT(seen["dungeon 4, 4 and 5"], 280);
    EXPECT_LT(seen["dungeon 4, 4 and 5"], 360);
    // The group is expected in about 396 of 400 maps, so at least 381 and at most 399 must have
    // it.
    EXPECT_GT(seen["dungeon 8, 11"], 380);
    EXPECT_LT(seen["dungeon 8, 11"], 400);
}

struct RangeCase {
    Int16 n;
    RoomRule rule;
    Int16 lowest, highest;
};

TEST_F(MapTest, RoomRulesKeepToTheirRangesAndToTheRoomsThatExist) {
    using R = RoomRule;
    const std::vector<RangeCase> cases = {
        {20, R::A, 2, 10}, {20, R::B, 9, 18}, {20, R::C, 2, 19}, {20, R::D, 2, 11}, {20, R::E, 1, 18},
        {21, R::A, 2, 11}, {21, R::B, 9, 19}, {21, R::C, 2, 20}, {21, R::D, 2, 12}, {21, R::E, 1, 19},
        {100, R::A, 2, 50}, {100, R::B, 49, 98}, {100, R::C, 2, 99}, {100, R::D, 2, 51}, {100, R::E, 1, 98},
        {4, R::A, 2, 2},   {4, R::B, 1, 2},   {4, R::C, 2, 3},   {4, R::D, 2, 3},   {4, R::E, 1, 2},
        // Maps too small for the rules: room 0 and rooms past N are never given.
        {3, R::A, 2, 2},   {3, R::B, 1, 1},   {3, R::C, 2, 2},   {3, R::D, 2, 3},   {3, R::E, 1, 1},
        {2, R::A, 2, 2},   {2, R::B, 1, 1},   {2, R::C, 2, 2},   {2, R::D, 2, 2},   {2, R::E, 1, 1},
        {1, R::A, 1, 1},   {1, R::B, 1, 1},   {1, R::C, 1, 1},   {1, R::D, 1, 1},   {1, R::E, 1, 1},
    };
    for (const auto& c : cases) {
        RoomCount = c.n;
        // The first call draws 0 and the second the largest float below 1, giving the lowest and
        // then the highest room each rule can return.
        ScriptedRandomSource src{0.f, 0.99999994f};
        SetRandomSource(&src);
        EXPECT_EQ(mdlMap::Special_Room(c.rule), c.lowest) << "N " << c.n << " rule " << static_cast<int>(c.rule);
        EXPECT_EQ(mdlMap::Special_Room(c.rule), c.highest) << "N " << c.n << " rule " << static_cast<int>(c.rule);
    }
    // Village and Last are fixed at room 1 and room n and use no draw.
    for (Int16 n : std::initializer_list<Int16>{1, 2, 4, 21}) {
        RoomCount = n;
        ScriptedRandomSource noDraws;
        SetRandomSource(&noDraws);
        EXPECT_EQ(mdlMap::Special_Room(R::Village), 1);
        EXPECT_EQ(mdlMap::Special_Room(R::Last), n);
        EXPECT_EQ(noDraws.Draws(), 0);
    }
}

// Replays the first table case (dungeon 1, every group) with some monsters and one template that
// the store cannot make.
TEST_F(MapTest, EntriesTheStoreCannotMakeAreLeftOutAndTheRestPlaced) {
    RecordingStore store;
    store.missingMonsters = {100000, 100040};
    store.failingMonsters = {100012};
    store.missingTemplates = {100046};
    Make_Empty_Rooms(20);
    ScriptedRandomSource src;
    for (float d : Tables().front().draws) src.Push(d);
    SetRandomSource(&src);

    mdlMap::Place_Special_Monsters(1);

    std::vector<Int32> placed;
    for (const auto& p : Placements(store)) placed.push_back(p.monster);
    EXPECT_EQ(placed, (std::vector<Int32>{22, 100001, 100013, 100015, 100016, 100039, 100041, 100042, 100043, 100044,
                                          100045}));
    // madeByNumber starts with monster 22, because the missing 100000 was never recorded.
    ASSERT_EQ(store.madeByNumber[0].lock()->MonsterClass(), 22);
    EXPECT_EQ(store.madeByNumber[0].lock()->Inventory_Count(), 0) << "a missing template gives nothing to carry";
    // Nothing is made for a monster that is not there.
    EXPECT_EQ(store.CallsOf("Item_Make").size(), 8u);
    // Draws are still used for entries that are dropped, so the remaining entries see the same
    // numbers as in the full table.
    EXPECT_EQ(src.Remaining(), 0u);
}

}  // namespace
