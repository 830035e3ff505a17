// The one reset of program-wide state that the test main runs after every
// test: layers register themselves, run upper layers first, and the model's
// own reset leaves nothing of a game behind.
#include "model/clock.h"
#include "model/globals.h"
#include "model/mdlpublic.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/programstate.h"
#include "model/random.h"
#include "model/room.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string g_order;
void ResetUpper() { g_order += "7"; }
void ResetMiddle() { g_order += "5"; }

TEST(ProgramState, ResetsRunUpperLayersFirstAndOnceEach) {
    ProgramState::AddReset(5, "middle", &ResetMiddle);
    ProgramState::AddReset(7, "upper", &ResetUpper);
    ProgramState::AddReset(7, "upper again", &ResetUpper);
    g_order.clear();
    ProgramState::ResetAll();
    EXPECT_EQ(g_order, "75");

    const auto layers = ProgramState::Layers();
    for (std::size_t i = 1; i < layers.size(); ++i) EXPECT_GE(layers[i - 1].rank, layers[i].rank);
    EXPECT_EQ(layers.back().reset, &ResetModelState);
}

TEST(ProgramState, TheModelsResetLeavesNoGameBehind) {
    ScriptedBoxes boxes;
    DefaultRandomSource source;
    SetRandomSource(&source);
    DisplayFont = QStringLiteral("Courier New");
    Color_Mantra = 0xFF;
    Filter_MonsterMiss = -1;
    CurrentDungeon = 4;
    Location = 2;
    RandomSeed = 0.5;
    auto player = std::make_shared<clsPlayer>();
    player->SetPlayerNum(3);
    CurrentPlayer() = player;
    MapRooms.assign(3, std::make_shared<clsRoom>());
    RoomCount = 2;

    SetRandomSource(nullptr);
    Rnd();  // the default source moves on
    SetRandomSource(&source);
    ProgramState::ResetAll();

    EXPECT_NE(&RandomSource(), &source);
    DefaultRandomSource fresh;  // the default source starts again as at start-up
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rnd(), fresh.Next());
    EXPECT_NE(MessageBoxes(), &boxes);
    EXPECT_EQ(DisplayFont, QStringLiteral("Arial"));
    EXPECT_EQ(Color_Mantra, 0);
    EXPECT_EQ(Filter_MonsterMiss, 0);
    EXPECT_EQ(CurrentDungeon, 0);
    EXPECT_EQ(Location, 0);
    EXPECT_EQ(RandomSeed, 0.0);
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_TRUE(MapRooms.empty());
    EXPECT_EQ(RoomCount, 0);
}

}  // namespace
