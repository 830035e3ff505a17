/*
 * Builds the world the story tests run in. ShippedGameDB builds the game's content into a data
 * file in a temporary folder and points the global GameDB at it. FakeHost records each line,
 * control change, refill and ending that a story event asks for. StoryTest::SetUp saves the five
 * display colours and the current dungeon, pins the colours to fixed values, builds three empty
 * rooms and puts a fresh hero in room 1. TearDown restores what SetUp saved. Tick runs story
 * events one at a time and counts the lines each one prints.
 */
#include "story_fixture.h"

#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "tools/contentbuild.h"

ShippedGameDB::ShippedGameDB() {
    const QString path = dir_.filePath(QStringLiteral("bmdat.tlm"));
    // The data file must exist before the store opens it, and GameDB is set only once the open has
    // been done.
    contentbuild::BuildDataFile(QStringLiteral(BM_SOURCE_DIR "/data"), path, dbsettings::DatabasePassword());
    db_ = std::make_unique<clsBMDB>();
    db_->SetDBPath(path);
    db_->DBOpen();
    GameDB = db_.get();
}

ShippedGameDB::~ShippedGameDB() {
    // GameDB is cleared only while it still points at this store, so a store installed elsewhere
    // since then is left in place.
    if (GameDB == db_.get()) GameDB = nullptr;
}

void PrintTo(const Logged& l, std::ostream* os) {
    *os << "0x" << std::hex << l.color << std::dec << " \"" << l.text.toStdString() << '"';
}

void FakeHost::Fill_Room_Monsters(const std::shared_ptr<clsRoom>& r) {
    ++monsterFills;
    // Each refill replaces the list. A null room leaves the list empty but still counts as a fill.
    listed.clear();
    if (!r) return;
    for (const auto& m : r->Monster_Get_All()) listed.push_back(m->MonsterClass());
}

void FakeHost::Show_Ending() {
    ++endings;
    // Lets a test run more ticks while the ending window counts as open.
    if (whileEnding) whileEnding();
}

QStringList FakeHost::Texts() const {
    QStringList out;
    for (const Logged& l : log) out << l.text;
    return out;
}

void StoryTest::SetUp() {
    // TearDown rebuilds the same pointer array, so both must list the globals in the same order
    // for each saved colour to go back to its own setting.
    Int32* colors[5] = {&Color_PlayerHit, &Color_MonsterHit, &Color_MonsterDrop, &Color_MonsterDeath, &Color_Mantra};
    const Int32 fixed[5] = {kPlayerHit, kMonsterHit, kMonsterDrop, kMonsterDeath, kMantra};
    for (int i = 0; i < 5; ++i) {
        savedColors_[i] = *colors[i];
        *colors[i] = fixed[i];
    }
    savedDungeon_ = CurrentDungeon;
    Make_Empty_Rooms(3);
    hero = std::make_shared<clsPlayer>();
    hero->SetPlayerNum(7);
    hero->SetLevel(60);
    hero->SetHitPointsMax(900);
    hero->SetManaMax(400);
    hero->SetHitpoints(500);
    hero->SetMana(100);
    CurrentPlayer() = hero;
    Hero_To(1);
}

void StoryTest::TearDown() {
    Int32* colors[5] = {&Color_PlayerHit, &Color_MonsterHit, &Color_MonsterDrop, &Color_MonsterDeath, &Color_Mantra};
    for (int i = 0; i < 5; ++i) *colors[i] = savedColors_[i];
    CurrentDungeon = savedDungeon_;
    // Clears the rooms and RoomCount that Make_Empty_Rooms set up, so no room outlives the test.
    MapRooms.clear();
    RoomCount = 0;
    CurrentPlayer() = std::make_shared<clsPlayer>();
}

void StoryTest::Hero_To(Int32 n) { hero->SetRoom(Room(n)); }

// at() throws for an index outside the map instead of reading past it.
std::shared_ptr<clsRoom> StoryTest::Room(Int32 n) const { return MapRooms.at(static_cast<std::size_t>(n)); }

std::vector<int> StoryTest::Tick(int n) {
    std::vector<int> printed;
    for (int i = 0; i < n; ++i) {
        const std::size_t before = host.log.size();
        story::Run_Story_Event(host);
        // The lines a tick printed are the growth of the log. For example, a log of 4 entries
        // before the tick and 6 after records 2.
        printed.push_back(static_cast<int>(host.log.size() - before));
    }
    return printed;
}

std::vector<int> StoryTest::Ticks_With_Lines(int n) {
    std::vector<int> ticks;
    const auto printed = Tick(n);
    for (int i = 0; i < n; ++i)
        if (printed[static_cast<std::size_t>(i)] > 0) ticks.push_back(i + 1);
    return ticks;
}

std::vector<Int32> StoryTest::Classes_In(Int32 room) const {
    std::vector<Int32> out;
    for (const auto& m : Room(room)->Monster_Get_All()) out.push_back(m->MonsterClass());
    return out;
}
