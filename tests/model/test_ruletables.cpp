/*
 * Tests the rule tables and game rules at the edges of their bands: experience per level, the
 * monster experience base, mantra costs, race names, skill titles, play time text, power words,
 * resale price and carry limit. Several cases show that a result past 16 or 32 bits throws BMError
 * instead of wrapping. The MantraPower fixture puts a fresh current character in place before and
 * after each test, because Mantra_Power reads that global.
 */
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/player.h"
#include "model/ruletables.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

using namespace mdlPublic;

// Levels at or below 1 give 1000; values double to 1024000 at level 11, then grow by 500000 a
// level through 21, as in 1524000 at 12 and 5524000 at 20. Exp_Needed must agree at every level.
TEST(RuleTables, ExpTableDoublesToTenThenAddsByBands) {
    struct Case { int level; Int32 want; };
    const Case cases[] = {{-3, 1000},      {0, 1000},          {1, 1000},          {2, 2000},
                          {5, 16000},      {10, 512000},       {11, 1024000},      {12, 1524000},
                          {20, 5524000},   {21, 6024000},      {50, 49024000},     {91, 181024000},
                          {100, 221524000}, {149, 442024000},  {150, 446524000}};
    for (const Case& c : cases) {
        EXPECT_EQ(Exp_Table(static_cast<Int16>(c.level)), c.want) << "level " << c.level;
        EXPECT_EQ(clsPlayer::Exp_Needed(static_cast<Int16>(c.level)), c.want) << "level " << c.level;
    }
}

// Level 527 still fits 32 bits and 528 does not, far above any level the other tests use.
TEST(RuleTables, ExpTableOverflowsFarAboveTheLevelCeiling) {
    EXPECT_NO_THROW(Exp_Table(527));
    try {
        Exp_Table(528);
        FAIL() << "level 528 fitted 32 bits";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::Overflow);
    }
}

// The cases at levels 1 and 10 fit Exp_Table(level) divided by 1000 × level: 512000 / 10000 =
// 51.2. Level 0 divides by zero.
TEST(RuleTables, MonsterExpBaseChangesItsDivisorAfterSeventy) {
    struct Case { int level; double want; };
    const Case cases[] = {{1, 1.0}, {10, 51.2}, {55, 1109.53}, {65, 1354.22}, {70, 1471.77}, {71, 1512.47}};
    for (const Case& c : cases)
        EXPECT_NEAR(Monster_Exp_Base(static_cast<Int16>(c.level)), c.want, 0.01) << "level " << c.level;
    // What the story scripts store for a built monster: 150 times it, rounded.
    EXPECT_EQ(num::CLng(150 * Monster_Exp_Base(55)), 166429);
    // CLng rounds: 150 × 1354.22… comes to 203132.
    EXPECT_EQ(num::CLng(150 * Monster_Exp_Base(65)), 203132);
    try {
        Monster_Exp_Base(0);
        FAIL() << "level 0 has no divisor";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::DivisionByZero);
    }
}

// TearDown puts a new character back so a test that sets the global to null leaves a usable one
// for later tests.
class MantraPower : public ::testing::Test {
protected:
    void SetUp() override { CurrentPlayer() = std::make_shared<clsPlayer>(); }
    void TearDown() override { CurrentPlayer() = std::make_shared<clsPlayer>(); }
};

TEST_F(MantraPower, CostsFollowTheChosenLevelsOfTheCurrentCharacter) {
    clsPlayer& p = *CurrentPlayer();
    p.SetHP_Regen(4);
    p.Bonuses()->SetHPRegen(2);  // AdjHPRegen 6
    struct Case { Int32 mantra1; Int16 want; };
    // (1 - m * 0.05) * (6 * (m + 3)), floored.
    const Case healing[] = {{0, 18}, {1, 22}, {5, 36}, {19, 6}, {20, 0}, {21, -8}};
    for (const Case& c : healing) {
        p.SetMantra1(c.mantra1);
        EXPECT_EQ(Mantra_Power(0), c.want) << "Mantra1 " << c.mantra1;
    }
    p.SetMantra2(3);
    p.SetMantra3(4);
    p.SetMantra4(5);
    p.SetMantra5(3);
    // Indices 1 to 3 cost 20 per level here: 3 → 60, 4 → 80, 5 → 100; indices outside 0 to 4 cost
    // 0.
    EXPECT_EQ(Mantra_Power(1), 60);
    EXPECT_EQ(Mantra_Power(2), 80);
    EXPECT_EQ(Mantra_Power(3), 100);
    EXPECT_EQ(Mantra_Power(4), 6);  // 6.75 floored
    EXPECT_EQ(Mantra_Power(5), 0);
    EXPECT_EQ(Mantra_Power(-1), 0);
}

TEST_F(MantraPower, WithoutACharacterObjectThereIsNothingToReadFrom) {
    CurrentPlayer() = nullptr;
    try {
        Mantra_Power(0);
        FAIL() << "a cost without a character";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::ObjectVariableNotSet);
    }
}

TEST_F(MantraPower, ACostBeyondSixteenBitsIsAnOverflow) {
    // 1639 × 20 = 32780 is past 32767 and throws; 1638 × 20 = 32760 still fits.
    CurrentPlayer()->SetMantra2(1639);  // 32780 mana
    EXPECT_THROW(Mantra_Power(1), BMError);
    CurrentPlayer()->SetMantra2(1638);
    EXPECT_EQ(Mantra_Power(1), 32760);
}

TEST(RuleTables, RaceNames) {
    // Codes 0 and 5 both read Human; 6 and negative codes give an empty name.
    const char* want[] = {"Human", "Elf", "Troll", "Dwarf", "Gnome", "Human", ""};
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(Race_Name(static_cast<Int16>(code)), QString::fromLatin1(want[code])) << code;
    EXPECT_EQ(Race_Name(-1), QString());
}

TEST(RuleTables, SkillRankTitlesAtTheEdgesOfTheirBands) {
    struct Case { int points; const char* want; };
    // Titles step every 5 points from -5: -5 to -1 Newbie, 0 to 4 Novice, 100 Master, 105 Master
    // II, up to 144 Master IX, then 145 to 149 Grand Master; anything outside -5 to 149 is empty.
    const Case cases[] = {{-6, ""},         {-5, "Newbie"},        {-1, "Newbie"},  {0, "Novice"},
                          {4, "Novice"},    {5, "Beginner"},       {9, "Beginner"}, {10, "Beginner II"},
                          {100, "Master"},  {105, "Master II"},    {144, "Master IX"},
                          {145, "Grand Master"}, {149, "Grand Master"}, {150, ""},  {32767, ""},
                          {-32768, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Skill_Rank_Title(static_cast<Int16>(c.points)), QString::fromLatin1(c.want)) << c.points;
}

TEST(RuleTables, PlayTimeAsDaysHoursAndMinutes) {
    struct Case { Int32 minutes; const char* want; };
    // 1440 minutes make a day and 60 an hour; the largest Int32 still formats, at 1491308 days.
    const Case cases[] = {{0, "0 Days 0 Hours 0 Mins"},      {59, "0 Days 0 Hours 59 Mins"},
                          {60, "0 Days 1 Hours 0 Mins"},     {1439, "0 Days 23 Hours 59 Mins"},
                          {1440, "1 Days 0 Hours 0 Mins"},   {1500, "1 Days 1 Hours 0 Mins"},
                          {1501, "1 Days 1 Hours 1 Mins"},   {2147483647, "1491308 Days 2 Hours 7 Mins"}};
    for (const Case& c : cases) EXPECT_EQ(Format_Play_Time(c.minutes), QString::fromLatin1(c.want)) << c.minutes;
}

TEST(RuleTables, PowerWordsByBand) {
    struct Case { int value; const char* want; };
    // Both ends of the Int16 range are included, and the bands from 310 to 349 read Powerful, as
    // 230 to 269 do.
    const Case cases[] = {{-32768, "Very Weak"}, {-1, "Very Weak"},    {9, "Very Weak"},
                          {10, "Weak"},          {19, "Weak"},         {20, "Very Light"},
                          {59, "Light"},         {60, "Very Small"},   {84, "Very Small"},
                          {85, "Small"},         {134, "Medium"},      {135, "Strong"},
                          {194, "Forceful"},     {229, "Very Forceful"}, {230, "Powerful"},
                          {269, "Powerful"},     {270, "Very Powerful"}, {309, "Very Powerful"},
                          {310, "Powerful"},     {349, "Powerful"},    {350, "Destructive"},
                          {429, "Very Destructive"}, {430, "Devestating"}, {469, "Devestating"},
                          {470, "Demonlike"},    {539, "Demonlike"},   {540, "Godlike"},
                          {32767, "Godlike"}};
    for (const Case& c : cases)
        EXPECT_EQ(Power_Word(static_cast<Int16>(c.value)), QString::fromLatin1(c.want)) << c.value;
}

// The shop's sale, the item panes and the trading post's minimum all ask
// this one price.
TEST(GameRules, TheResalePriceIsTheWholePartOfHalfTheWorth) {
    struct Case { Int32 worth; Int32 want; };
    // Half the worth is rounded down, not toward zero: 15 gives 7, and -3 gives -1.5, which
    // becomes -2.
    const Case cases[] = {{0, 0}, {1, 0}, {14, 7}, {15, 7}, {-3, -2}, {2147483647, 1073741823}};
    for (const Case& c : cases) EXPECT_EQ(rules::ResalePrice(c.worth), c.want) << c.worth;
}

// Strength and its bonus are summed in 16 bits, strength and the 20 first:
// a limit past the range is an overflow error, never a wrap.
TEST(GameRules, TheCarryLimitOverflowsPastSixteenBits) {
    struct Case { Int16 strength; Int16 bonus; bool overflows; Int16 want; };
    // Strength + 20 is checked first, so 32750 overflows before the -100 bonus could bring it back
    // in range, while -100 + 20 = -80 plus 32750 gives 32670.
    const Case cases[] = {{12, 0, false, 32},      {12, -3, false, 29},    {32747, 0, false, 32767},
                          {32748, 0, true, 0},     {32750, -100, true, 0}, {-100, 32750, false, 32670}};
    for (const Case& c : cases) {
        if (c.overflows) {
            EXPECT_THROW(rules::CarryLimit(c.strength, c.bonus), BMError) << c.strength << " " << c.bonus;
            continue;
        }
        EXPECT_EQ(rules::CarryLimit(c.strength, c.bonus), c.want) << c.strength << " " << c.bonus;
    }
}

}  // namespace
