// Character creation's rules without its window: the draws, the points they
// give, the checks in their order and the store.
#include "datastore/faultpoint.h"
#include "model/player.h"
#include "model/random.h"
#include "shell/newcharacter.h"
#include "shell_content.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

namespace {

using newchar::RolledStats;

// Installs a scripted source for just one Roll_Stats call and unsets it before returning, since
// the source lives on this stack frame; Remaining() being zero makes a roll that uses fewer draws
// than given fail here.
RolledStats Rolled(std::initializer_list<float> draws, Int16 race) {
    ScriptedRandomSource src(draws);
    SetRandomSource(&src);
    const RolledStats r = newchar::Roll_Stats(race);
    SetRandomSource(nullptr);
    EXPECT_EQ(src.Remaining(), 0u);
    return r;
}

// Every roll starts with 1000 gold.
TEST(NewCharacterRules, EachRaceDrawsItsStatisticsInItsOrderAndRanges) {
    // Every race gets the same five draws, so any difference between races comes from each race's
    // own order and ranges as RaceRolls() lists them.
    for (const RaceRoll& c : RaceRolls())
        EXPECT_EQ(Rolled({0.1f, 0.3f, 0.5f, 0.7f, 0.999f}, c.race), c.stats) << c.race;
}

TEST(NewCharacterRules, PointsRoundOncePerStepThenTakeTheWholePart) {
    struct Case {
        Int16 stat;
        Int16 points;
    };
    // 16 / 100 + 1 is 1.16 and one rounding short of it: times 50 stays below 58.
    for (const Case c : {Case{5, 52}, Case{9, 54}, Case{16, 57}, Case{18, 59}, Case{27, 63}, Case{0, 50}})
        EXPECT_EQ(newchar::Points_From(c.stat), c.points) << c.stat;
    // Hit points follow constitution, mana intelligence.
    const RolledStats r = Rolled({0.75f, 0.3f, 0.0f, 0.0f, 0.0f}, 0);
    // These draws give constitution 16 and intelligence 9, so the hit points and mana are the
    // Points_From cases for 16 and 9 above, 57 and 54.
    EXPECT_EQ(r.Con, 16);
    EXPECT_EQ(r.Hitpoints, 57);
    EXPECT_EQ(r.Intel, 9);
    EXPECT_EQ(r.Mana, 54);
}

// Validate_Character must pass exactly the checks that expect no box text; clearing the boxes
// first lets ExpectTheNameCheckBox see only this case's box.
TEST(NewCharacterRules, ValidationRefusesInItsOrder) {
    ScriptedBoxes boxes;
    for (const NameCheck& c : NameChecks()) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        EXPECT_EQ(newchar::Validate_Character(QString::fromLatin1(c.name), c.rolled), c.text == nullptr);
        ExpectTheNameCheckBox(c, boxes);
    }
}

class NewCharacterStore : public ::testing::Test {
protected:
    void SetUp() override { fixture.Open(); }
    // Clearing the fault hook keeps a hook that throws in one test from failing the saves of the
    // next.
    void TearDown() override { SetFaultHook({}); }
    newchar::Choice Choice() const {
        return {QStringLiteral("Bo"), QStringLiteral("Short."), RolledStats{14, 12, 19, 8, 6, 53, 54, 1000}, true};
    }

    FixtureDb fixture{CharacterWindowContent()};
    ScriptedBoxes boxes;
};

TEST_F(NewCharacterStore, TheStoredCharacterStartsAtLevelOneWithOneWeapon) {
    auto p = std::make_shared<clsPlayer>();
    p->SetRace(3);
    p->SetSex(1);
    ASSERT_TRUE(newchar::Store_New_Character(fixture.Db(), p, Choice()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player Created."));
    // The current character is the one read back from the file.
    const auto current = CurrentPlayer();
    // The stored character replaces the one handed in: the current player is a new object,
    // numbered 1 as the store's first character.
    ASSERT_NE(current, p);
    EXPECT_EQ(current->PlayerNum(), 1);
    for (const auto& c : {current, fixture.Db().Player_Get(1)}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->PlayerName(), QStringLiteral("Bo"));
        EXPECT_EQ(c->PlayerDesc(), QStringLiteral("Short."));
        EXPECT_EQ(c->Race(), 3);
        EXPECT_EQ(c->Sex(), 1);
        ExpectStartingCharacter(*c, Choice().Stats, true);
    }
}

TEST_F(NewCharacterStore, AFailedSaveSaysSoAndKeepsNothing) {
    SetFaultHook([](const char* point) {
        // Only the player row's write fails, so the steps before it have run when the save gives
        // up.
        if (QByteArray(point) == "Player_Update.row") throw BMError(3000, QStringLiteral("disk full"));
    });
    auto p = std::make_shared<clsPlayer>();
    EXPECT_FALSE(newchar::Store_New_Character(fixture.Db(), p, Choice()));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error saving."));
    // The character keeps -1 as its number, so no player number is handed out for a failed save.
    EXPECT_EQ(p->PlayerNum(), -1);
    // What was written stays in the character, which the window then drops.
    EXPECT_EQ(p->DUNGEON(), 1);
    EXPECT_TRUE(fixture.Db().Get_All_Players().isEmpty());
}

}  // namespace
