// Regeneration by race, the speed mantra's blows, the panels' colour
// thresholds, the flee test and the tick guard.
#include "adventure/clockrules.h"
#include "adventure/tickguard.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace clockrules;

TEST(ClockRules, RegenerationGainByRaceTempleAndDrunkenness) {
    struct Case {
        Int16 race;
        Int16 regen;
        bool temple;
        Int32 drunk;
        double mana, hp;
    } cases[] = {
        {0, 4, false, 0, 4, 4},        // human
        {5, 4, false, 0, 4, 4},        // unknown codes regenerate as humans
        {1, 3, false, 0, 4, 2},        // elf: 4.5 rounds to 4, 2.25 to 2
        {1, 5, false, 0, 8, 4},        // elf: 7.5 rounds to 8, 3.75 to 4
        {2, 3, false, 0, 2, 6},        // troll: 2.25 to 2, exactly twice
        {3, 5, false, 0, 4, 6},        // dwarf: 4.5 to 4, 6.5 to 6
        {4, 5, false, 0, 6, 2},        // gnome: 5.5 to 6, 2.5 to 2
        {0, 4, true, 0, 8, 8},         // the temple doubles
        {0, 4, false, 7, 7, 7},        // drunk 7 adds 3
        {0, 4, true, 7, 11, 11},       // ... and the temple does not double it
        {0, 0, false, 1, 0, 0},        // half of 1 is nothing
    };
    // Both gains share the regeneration, temple and drunkenness; only the race factor differs.
    for (const Case& c : cases) {
        const RaceFactors f = Regen_Factors(c.race);
        EXPECT_EQ(Regen_Gain(c.regen, f.mana, c.temple, c.drunk), c.mana) << "race " << c.race << " regen " << c.regen;
        EXPECT_EQ(Regen_Gain(c.regen, f.hp, c.temple, c.drunk), c.hp) << "race " << c.race << " regen " << c.regen;
    }
}

// 30000 × 1.5 makes 45000, beyond 32767, and the test expects a BMError instead of a wrapped
// value.
TEST(ClockRules, AnOverflowingRegenerationIsAnError) {
    EXPECT_THROW(Regen_Gain(30000, 1.5, false, 0), BMError);
}

// The rows fit the level divided by twenty and rounded up: 20 gives 1, 21 gives 2, 0 gives none.
TEST(ClockRules, SpeedMantraGivesOneBlowPerTwentyLevels) {
    const std::pair<Int32, Int16> cases[] = {{0, 0}, {1, 1}, {20, 1}, {21, 2}, {40, 2}, {41, 3}, {100, 5}};
    for (auto [level, blows] : cases) EXPECT_EQ(Speed_Mantra_Blows(level), blows) << level;
}

// The rows fit red below a fifth of the maximum and yellow below half, each cut to a whole number:
// for 3 they are 0 and 1, so 0 of 3 is yellow and 1 of 3 green.
TEST(ClockRules, HitpointColoursAtTheirThresholds) {
    const std::tuple<Int16, Int16, Int32> cases[] = {
        {1, 10, kRed},   {2, 10, kYellow}, {4, 10, kYellow}, {5, 10, kGreen}, {10, 10, kGreen},
        {0, 3, kYellow}, {1, 3, kGreen},   {-1, 10, kRed},
    };
    for (auto [hp, max, colour] : cases) EXPECT_EQ(Hitpoint_Color(hp, max), colour) << hp << " of " << max;
}

// The thresholds fall at a quarter and a half; a maximum of 0 leaves 0 mana dark blue.
TEST(ClockRules, ManaColoursAtTheirThresholds) {
    const std::tuple<Int16, Int16, Int32> cases[] = {
        {24, 100, kBlue}, {25, 100, kMiddleBlue}, {49, 100, kMiddleBlue}, {50, 100, kDarkBlue}, {0, 0, kDarkBlue},
    };
    for (auto [mana, max, colour] : cases) EXPECT_EQ(Mana_Color(mana, max), colour) << mana << " of " << max;
}

// The rows fit arguments of a percentage, a maximum and the current hit points: 50% of 100 is 50,
// so 49 flees and 50 stays.
TEST(ClockRules, FleesOnlyStrictlyBelowTheWimpyShare) {
    EXPECT_TRUE(Wimpy_Flees(50, 100, 49));
    EXPECT_FALSE(Wimpy_Flees(50, 100, 50));
    EXPECT_FALSE(Wimpy_Flees(0, 100, 0));
    EXPECT_TRUE(Wimpy_Flees(10, 15, 1));  // 1.5 above 1
}

// Leading spaces are skipped and reading stops at the first non-digit; empty text or text starting
// with anything else reads 0.
TEST(ClockRules, WimpyTextReadsItsLeadingNumber) {
    const std::pair<const char*, double> cases[] = {{"", 0}, {"50", 50}, {" 7", 7}, {"5a", 5}, {"x5", 0}, {"99", 99}};
    for (auto [text, value] : cases) EXPECT_EQ(Wimpy_Value(QString::fromLatin1(text)), value) << text;
}

TEST(ClockRules, SoberingLinesByRoll) {
    EXPECT_EQ(Sober_Line(1), QStringLiteral("Your head clears a little."));
    EXPECT_EQ(Sober_Line(5), QStringLiteral("You stumble around a little less."));
    EXPECT_TRUE(Sober_Line(0).isEmpty());
}

// The nested call is refused without recursing further, so one refusal is counted; after the outer
// Scope ends the guard is free, and depth 3 runs once without nesting.
TEST(TickGuard, ANestedTickIsDroppedAndTheGuardOpensAgainAfterwards) {
    TickGuard guard;
    int ran = 0;
    std::function<void(int)> tick = [&](int depth) {
        TickGuard::Scope scope(guard);
        if (!scope.Entered()) return;
        ++ran;
        if (depth < 3) tick(depth + 1);  // a tick arriving inside this one
    };
    tick(0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(guard.Refused(), 1);
    EXPECT_FALSE(guard.Busy());
    tick(3);
    EXPECT_EQ(ran, 2);
}

// The Scope leaves the guard as it unwinds from the exception, so the next Scope can enter.
TEST(TickGuard, AFailingTickReleasesTheGuard) {
    TickGuard guard;
    try {
        TickGuard::Scope scope(guard);
        throw std::runtime_error("tick failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(guard.Busy());
    TickGuard::Scope next(guard);
    EXPECT_TRUE(next.Entered());
}
