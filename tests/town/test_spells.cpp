// The spell bar and the cast: slots, refusals, the charge, the cool-down,
// the skill gain and every effect code with fixed draws.
#include "magic_env.h"
#include "model/aura.h"
#include "model/bonus.h"
#include "model/gamerules.h"

#include <functional>

namespace {

using magictest::MagicTest;

// The item data of each slot row is the spell number. Tests therefore pick a spell by its number,
// not by its place in the list. Slot 0 is the slot that the first button and key code 49 cast
// from.
const QString kSlot0 = QStringLiteral("cmbSpell(0)");

class SpellBarTest : public MagicTest {
protected:
    // Chooses spell n in slot 0 and presses its button.
    void CastFromSlot0(Int32 n) {
        // FindItemData turns the spell number into its row, so the cast goes through the same
        // refusals, charge and cool-down as a real click on the first button.
        C().SetListIndex(kSlot0, C().FindItemData(kSlot0, n));
        core->Fire(QStringLiteral("cmdSpell"), QStringLiteral("Click"), 0);
    }
    // The bar counts as cooling only while the timer runs and the first button is disabled. After
    // a refused cast, both parts must read false.
    bool Cooling() const {
        return core->Controls().Enabled(QStringLiteral("timSpell")) &&
               !core->Controls().Enabled(QStringLiteral("cmdSpell(0)"));
    }
};

TEST_F(SpellBarTest, TheSlotsHoldNoneAndEveryKnownSpellAndShowTheChosenOne) {
    // Know takes the number, code, amount, cost, delay and difficulty, with an optional level.
    // Spell 2 is learned before spell 1, and the expected rows follow that order rather than the
    // spell numbers.
    Know(2, 3, 20, 10, 2000, 2);
    Know(1, 1, 30, 10, 3000, 0);
    Enter();
    for (int i = 0; i < 5; ++i) {
        const QString list = Ctl(QStringLiteral("cmbSpell"), i);
        EXPECT_EQ(ListTexts(list), (std::vector<QString>{"None", "Spell2(2)", "Spell1(0)"})) << i;
        EXPECT_EQ(C().ListIndex(list), 0);
        EXPECT_EQ(C().ToolTip(list), "Select a spell to be cast for the corresponding Cast Spell button.");
    }
    // Row 1 is spell 2, so its tip reports the cost 10 and difficulty 2 of the first Know call, at
    // skill level 0.
    C().SetListIndex(kSlot0, 1);
    EXPECT_EQ(C().ToolTip(kSlot0), "Spell2  Spell Energy Cost: 10  Skill Level: 0  Difficulty: 2");
    // The description comes from the data file's row, not the character's copy.
    EXPECT_EQ(C().Text(QStringLiteral("txtSpellInfo2")),
              "Bolt\r\nAbout Bolt.\r\nSpell Energy Cost: 10    Learning Cost: 20000 GEXP   Difficulty: 2");
    // Going back to None brings back the generic tip.
    C().SetListIndex(kSlot0, 0);
    EXPECT_EQ(C().ToolTip(kSlot0), "Select a spell to be cast for the corresponding Cast Spell button.");
}

TEST_F(SpellBarTest, RefusalsOfTheButtonChangeNothing) {
    Know(1, 1, 30, 10, 3000, 0);
    Enter();
    player->SetSpell_Energy(100);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString line;
    } cases[] = {
        {"stunned", [&] { player->SetStun(1); C().SetListIndex(kSlot0, 1); }, "You are too stunned to cast a spell."},
        {"no selection", [&] { C().SetListIndex(kSlot0, -1); }, "Please select a spell."},
        {"None", [&] { C().SetListIndex(kSlot0, 0); }, "No spell selected for the spell button number 1."},
    };
    // The stun is cleared at the top of each round, so only the first case is stunned. That case
    // selects a real spell, which leaves the stun as the only reason to refuse.
    for (const Case& c : cases) {
        player->SetStun(0);
        c.arrange();
        // Counting from the current log size lets Since return only this click's lines, and each
        // refusal must write exactly one.
        const std::size_t from = core->LogLines().size();
        core->Fire(QStringLiteral("cmdSpell"), QStringLiteral("Click"), 0);
        EXPECT_EQ(Since(from), QStringList{c.line}) << c.name;
        EXPECT_EQ(ColourOf(c.line), 0xFFFFFF) << c.name;
        EXPECT_EQ(player->Spell_Energy(), 100) << c.name;
        EXPECT_FALSE(Cooling()) << c.name;
    }
}

TEST_F(SpellBarTest, EnergyExactlyTheCostCastsAndOneLessRefusesWithNothingChanged) {
    Know(1, 1, 30, 10, 3000, 0);
    Enter();
    // Hit points start at 1, so a heal of 30 shows up plainly as 31 once a cast gets through.
    player->SetHitpoints(1);
    player->SetSpell_Energy(9);
    CastFromSlot0(1);
    // Energy 9 against a cost of 10 is refused before anything is charged or healed.
    EXPECT_EQ(core->LogLines().back().text, "You do not have enough spell energy to cast this spell");
    EXPECT_EQ(player->Hitpoints(), 1);
    EXPECT_EQ(player->GuildExp(), 0);
    EXPECT_FALSE(Cooling());

    // With exactly 10 energy at skill level 0, the full 10 is charged. Guild experience becomes
    // Int(1.2 * 10) = 12, and the timer gets the spell's whole 3000 delay.
    player->SetSpell_Energy(10);
    random.Push(0.0f);  // no skill gain
    CastFromSlot0(1);
    EXPECT_EQ(player->Hitpoints(), 31);
    EXPECT_EQ(player->Spell_Energy(), 0);
    EXPECT_EQ(player->GuildExp(), 12);
    EXPECT_TRUE(Logged(QStringLiteral("Spell 1 works.")));
    EXPECT_TRUE(Cooling());
    EXPECT_EQ(C().Value(QStringLiteral("timSpell")), 3000);
}

TEST_F(SpellBarTest, TheFullCostIsNeededButTheDiscountedCostIsCharged) {
    Know(3, 3, 1, 10, 2000, 2, /*level*/ 1);
    Enter();
    auto rat = Fight();
    // Energy equals the undiscounted cost of 10, because the refusal check uses the full cost,
    // while skill level 1 lowers the amount actually charged.
    player->SetSpell_Energy(10);
    random.Push(0.0f);
    CastFromSlot0(3);
    // Int(10 - 0.01 * 0.25 * 10) = 9.
    EXPECT_EQ(player->Spell_Energy(), 1);
    EXPECT_EQ(player->GuildExp(), 10);  // Int(1.2 * 9)
    EXPECT_EQ(rat->Hitpoints(), 19);
}

TEST_F(SpellBarTest, ThePracticeTargetPaysNoGuildExperienceUnlessTheSpellKilledIt) {
    Know(3, 3, 5, 10, 2000, 2);
    Enter();
    // Damage 5 leaves the 20-point practice target alive. The cast is still charged 10 energy but
    // pays no guild experience.
    Fight(5, 20, rules::kPracticeTargetClass);
    player->SetSpell_Energy(50);
    random.Push(0.0f);
    CastFromSlot0(3);
    EXPECT_EQ(player->GuildExp(), 0);
    EXPECT_EQ(player->Spell_Energy(), 40);
}

TEST_F(SpellBarTest, TheCoolDownRoundsHalfToEvenAndNeverStaysAtZero) {
    struct Case {
        Int16 effect, delay;
        Int32 level;
        Int32 interval;
    } cases[] = {
        {11, 1002, 100, 752},  // 751.5 -> 752
        {11, 1006, 100, 754},  // 754.5 -> 754
        {11, 1000, 50, 875},   // 1000 - 0.125 * 1000
        {1, 100, 20, 1},       // 100 - 5 * 20 = 0: the timer still ends it
        {1, 100, 60, 1},       // below zero
    };
    Enter();
    // Each case learns a fresh spell number from 11 upward, so no removal is needed. The timer
    // tick before each cast ends the previous cool-down.
    Int32 n = 10;
    // For code 11 the expected intervals fit delay * (1 - 0.0025 * level): 1002 * 0.75 = 751.5
    // becomes 752, and 1006 * 0.75 = 754.5 becomes 754. For code 1 they fit delay - 5 * level, and
    // a result of 0 or below becomes 1.
    for (const Case& c : cases) {
        Know(++n, c.effect, 1, 1, c.delay, 0, c.level);
        player->SetSpell_Energy(100);
        core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
        // A level-100 cast takes no skill draw, so pushing one would leave it unused.
        if (c.level < 100) random.Push(0.0f);
        Magic().Cast_Spell(n);
        EXPECT_EQ(C().Value(QStringLiteral("timSpell")), c.interval) << c.delay << " " << c.level;
        EXPECT_TRUE(Cooling());
    }
    // The timer's tick makes the bar ready and stops itself.
    core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
    EXPECT_FALSE(C().Enabled(QStringLiteral("timSpell")));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(C().Enabled(Ctl(QStringLiteral("cmdSpell"), i)));
}

TEST_F(SpellBarTest, TheDigitKeysWaitForTheCoolDown) {
    Know(1, 1, 30, 10, 3000, 0);
    Enter();
    C().SetListIndex(kSlot0, 1);
    player->SetSpell_Energy(40);
    random.Push(0.0f);
    // Key code 49 casts from slot 0. The key is consumed and the cast charges 10.
    EXPECT_EQ(core->Key_Press(49), 0);
    EXPECT_EQ(player->Spell_Energy(), 30);
    EXPECT_EQ(core->Key_Press(49), 0);  // swallowed, nothing cast
    EXPECT_EQ(player->Spell_Energy(), 30);
    // Only after the timer tick does the same key cast again, using the second queued draw.
    core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
    random.Push(0.0f);
    core->Key_Press(49);
    EXPECT_EQ(player->Spell_Energy(), 20);
}

TEST_F(SpellBarTest, TheSkillRisesOnTheLastOfItsChancesAndTheSlotTipFollows) {
    struct Case {
        Int32 level;
        float draw;
        bool rises;
    } cases[] = {{0, 0.95f, true}, {0, 0.85f, false}, {99, 0.9995f, true}, {99, 0.998f, false}};
    Enter();
    // The cases sit on both sides of the chance. At level 0, a draw of 0.95 raises the skill and
    // 0.85 does not. At level 99, 0.9995 raises it and 0.998 does not.
    for (const Case& c : cases) {
        // Spell 1 is forgotten and relearned at each case's level. The combos are then refilled so
        // slot 3 lists it and its tip can be checked after a rise.
        if (player->Spells()->Count() > 0) player->Spells()->Remove(QStringLiteral("1"));
        Know(1, 1, 1, 1, 100, 0, c.level);
        Magic().Fill_Spell_Combos();
        C().SetListIndex(Ctl(QStringLiteral("cmbSpell"), 3), 1);
        player->SetSpell_Energy(10);
        // The tick clears the cool-down left by the previous case, so the direct cast is not
        // refused.
        core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
        random.Push(c.draw);
        const std::size_t from = core->LogLines().size();
        Magic().Cast_Spell(1);
        const Int32 now = player->Spells()->Item(QStringLiteral("1"))->Level();
        EXPECT_EQ(now, c.rises ? c.level + 1 : c.level) << c.level << " " << c.draw;
        if (c.rises) {
            EXPECT_EQ(Since(from).last(), QStringLiteral("You improve in your ability to use Spell1(%1).").arg(now));
            EXPECT_EQ(core->LogLines().back().color, 0xFFFF);
            EXPECT_TRUE(C().ToolTip(Ctl(QStringLiteral("cmbSpell"), 3)).contains(QStringLiteral("Skill Level: %1").arg(now)));
        }
    }
    // At 100 there is no draw at all (the scripted source would run dry).
    player->Spells()->Remove(QStringLiteral("1"));
    // Relearned at 100, no draw is pushed, and the level must stay 100.
    Know(1, 1, 1, 1, 100, 0, 100);
    core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
    Magic().Cast_Spell(1);
    EXPECT_EQ(player->Spells()->Item(QStringLiteral("1"))->Level(), 100);
}

TEST_F(SpellBarTest, AnUnknownCodeOrAMissingSpellBombsAndSpendsNothing) {
    Know(7, 16, 1, 5, 100, 0);
    Enter();
    player->SetSpell_Energy(50);
    // Code 16 has no effect, so the cast ends in the bombed line with no charge and no cool-down.
    Magic().Cast_Spell(7);
    Magic().Cast_Spell(99);  // not known: a blank spell of cost 0 and code 0
    EXPECT_EQ(Since(core->LogLines().size() - 2), (QStringList{"Spell Effect Bombed!", "Spell Effect Bombed!"}));
    EXPECT_EQ(player->Spell_Energy(), 50);
    EXPECT_FALSE(Cooling());
}

TEST_F(SpellBarTest, AnOverflowDuringACastIsReportedAndLeavesEverythingAsItWas) {
    // A heal of 30000 on 10000 hit points gives 40000, which does not fit 16 bits signed. The cast
    // stops with an error 6 line, and nothing it did is kept.
    Know(1, 1, 30000, 10, 100, 0);
    Enter();
    player->SetHitPointsMax(20000);
    player->SetHitpoints(10000);
    player->SetSpell_Energy(50);
    CastFromSlot0(1);
    EXPECT_TRUE(core->LogLines().back().text.startsWith(QStringLiteral("Error 6")));
    EXPECT_EQ(player->Hitpoints(), 10000);
    EXPECT_EQ(player->Spell_Energy(), 50);
    EXPECT_FALSE(Cooling());
}

TEST_F(SpellBarTest, AKilledBoundTargetsDeathLinesComeBeforeTheSpellsMessage) {
    Know(3, 3, 50, 10, 100, 0);
    Enter();
    auto rat = Fight(1, 20, rules::kPracticeTargetClass);
    // Binding the rat as the event monster lets the killing blow run the death path, which takes
    // it out of the room. Its lines are logged before the spell's own line.
    core->Bind_EventMonster(rat);
    player->SetSpell_Energy(50);
    // Ten draws of 0.5 are queued for whatever the death handling and the skill roll consume.
    for (int i = 0; i < 10; ++i) random.Push(0.5f);
    const std::size_t from = core->LogLines().size();
    Magic().Cast_Spell(3);
    const QStringList lines = Since(from);
    const auto slain = lines.indexOf(QStringLiteral("You have slain a Rat"));
    ASSERT_GE(slain, 0) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(slain, lines.indexOf(QStringLiteral("Spell 3 works.")));
    // Looking the number up again yields a monster numbered -1, so the rat is gone from the room.
    // Guild experience is Int(1.2 * 10) = 12.
    EXPECT_EQ(player->Room()->Monster_Get_Num(rat->MonsterNum())->MonsterNum(), -1);
    // The target was cleared by the death: the practice target pays after all.
    EXPECT_EQ(player->GuildExp(), 12);
}

TEST_F(SpellBarTest, AnUnboundMonsterBroughtToZeroStaysWithOneHitPoint) {
    Know(3, 3, 50, 10, 100, 0);
    Enter();
    // Damage 50 would take an unbound 20-point rat below zero, but it is left on 1 and no death is
    // logged.
    auto rat = Fight(1, 20);
    player->SetSpell_Energy(50);
    random.Push(0.5f);
    Magic().Cast_Spell(3);
    EXPECT_EQ(rat->Hitpoints(), 1);
    EXPECT_FALSE(Logged(QStringLiteral("You have slain a Rat")));
}

// ---- the effect codes ---------------------------------------------------------

struct EffectCase {
    // Fields are filled by position in the case table: code, amount, cost, difficulty, level and
    // then delay. This differs from Know, which takes cost, delay, difficulty and level.
    const char* name;
    Int16 effect, amount;
    Int32 cost, difficulty, level;
    Int16 delay;
    std::vector<float> draws;  // the effect's own draws (the skill draw is added)
    std::function<void(clsPlayer&)> arrange;
    // took means the spell worked. Energy is spent, a skill draw is taken below level 100, and the
    // works line follows the effect's lines. Otherwise the energy must be unchanged.
    bool took;
    QStringList lines;  // the effect's own lines
    std::function<void(clsPlayer&)> check = nullptr;
    Int32 charged = -1;  // -1: not checked
    // The expected timer interval, or -1 when it is not checked.
    Int32 interval = -1;
};

class EffectTest : public MagicTest {
protected:
    // The monster of the current case, set by the fight arrangers and read by the checks.
    std::shared_ptr<clsMonster> rat;
    void Run(const EffectCase& c) {
        SCOPED_TRACE(c.name);
        // An unknown key yields a spell numbered 0, so spell 50 is removed only if an earlier case
        // learned it. Know then adds it again with this case's values.
        if (player->Spells()->Item(QStringLiteral("50"))->SpellNum() != 0) player->Spells()->Remove(QStringLiteral("50"));
        Know(50, c.effect, c.amount, c.cost, c.delay, c.difficulty, c.level);
        player->SetSpell_Energy(200);
        // The tick ends any cool-down from the previous case so the cast is not refused.
        core->Fire(QStringLiteral("timSpell"), QStringLiteral("Timer"));
        if (c.arrange) c.arrange(*player);
        for (float d : c.draws) random.Push(d);
        // A skill draw of 0.0 never raises the skill, so levels stay as set. At level 100 no draw
        // is taken.
        if (c.took && c.level < 100) random.Push(0.0f);
        const std::size_t from = core->LogLines().size();
        const Int32 energy = player->Spell_Energy();
        Magic().Cast_Spell(50);
        QStringList expected = c.lines;
        if (c.took) expected << QStringLiteral("Spell 50 works.");
        QStringList got = Since(from);
        EXPECT_EQ(got, expected);
        // Remaining() of 0 proves the effect used exactly the listed draws, no more and no fewer.
        EXPECT_EQ(random.Remaining(), 0u);
        if (c.check) c.check(*player);
        if (!c.took) {
            EXPECT_EQ(player->Spell_Energy(), energy);
        }
        if (c.charged >= 0) {
            EXPECT_EQ(energy - player->Spell_Energy(), c.charged);
        }
        if (c.interval >= 0) {
            EXPECT_EQ(C().Value(QStringLiteral("timSpell")), c.interval);
        }
    }
};

TEST_F(EffectTest, EachCodeAsATable) {
    Enter();
    // Level 20 with refreshed stats fixes the maximum hit points and the energy capacity that
    // later cases rely on.
    player->SetLevel(20);
    player->Refresh_Stats();
    player->SetManaMax(500);
    // Each helper returns an arrange or check callback, so cases can be written as data. fight
    // stores the new monster in rat for the checks.
    auto fight = [this](Int16 level, Int32 hp) {
        return [this, level, hp](clsPlayer&) { rat = Fight(level, hp); };
    };
    // A blank monster as the target reads as not fighting.
    auto noTarget = [](clsPlayer& p) { p.SetMonster(std::make_shared<clsMonster>()); };
    auto ratHp = [this](Int32 hp) { return [this, hp](clsPlayer&) { EXPECT_EQ(rat->Hitpoints(), hp); }; };
    auto hurt = [](clsPlayer& p) { p.SetHitpoints(10); };

    // Read after the refresh, so both capped heals compare against the same maximum.
    const Int16 max = player->AdjHPMax();
    // The cases share one player and run in order. The weaker-aura case removes the aura left by
    // the strength-aura case, the next case is refused against the aura its cast leaves, and the
    // capacity case restores level 20 in its check.
    const EffectCase cases[] = {
        {"heal", 1, 30, 10, 0, 0, 500, {}, hurt, true, {},
         [](clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 40); }, 10, 500},
        {"heal capped", 1, 9000, 10, 0, 0, 500, {}, hurt, true, {},
         [max](clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), max); }},
        {"random heal", 2, 60, 10, 0, 10, 500, {0.5f}, hurt, true, {},
         // Int(0.5 * (0.1 * 0.75 + 1) * 60 + 1) = 33; delay rule A: 500 - 50
         [](clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 43); }, 10, 450},
        {"damage", 3, 8, 10, 0, 100, 500, {}, fight(5, 20), true, {}, ratHp(8), 7, 1},
        {"damage without a fight", 3, 8, 10, 0, 0, 500, {}, noTarget, false, {"You're not fighting."}},
        {"random damage is at least 1", 4, 0, 10, 0, 0, 500, {0.0f}, fight(5, 20), true, {}, ratHp(19)},
        {"random damage without a fight", 4, 5, 10, 0, 0, 500, {}, noTarget, false, {"You're not fighitng."}},
        // Q = Int(10000 * (4 / 5) * 0.15) = 1200: rolls of 1001 pass, 5001 fail.
        {"freeze", 5, 10, 20, 4, 0, 500, {0.1f, 0.1f, 0.99f, 0.0f}, fight(5, 20), true,
         {"You freeze your opponent!"},
         [this](clsPlayer&) {
             // A draw of 0.1 gives a roll of 1001, which passes. The rat's stun reads 1 and its 20
             // hit points drop to 19.
             EXPECT_EQ(rat->Stun(), 1);
             EXPECT_EQ(rat->Hitpoints(), 19);
         }},
        {"slow", 5, 10, 20, 4, 0, 500, {0.1f, 0.5f, 0.99f, 0.0f}, fight(5, 20), true,
         {"Your opponent slows down!"}, [this](clsPlayer&) { EXPECT_EQ(rat->Slow(), 3); }},
        {"freeze capped at 4", 5, 10, 20, 100, 0, 500, {0.0f, 0.0f, 0.9f, 0.0f}, fight(50, 20), true,
         {"You freeze your opponent!"}, [this](clsPlayer&) { EXPECT_EQ(rat->Stun(), 4); }},
        // Q = Int(10000 * (100 / 50) * 0.15) = 3000.
        {"slow capped at 8", 5, 10, 20, 100, 0, 500, {0.0f, 0.9f, 0.9f, 0.0f}, fight(50, 20), true,
         {"Your opponent slows down!"}, [this](clsPlayer&) { EXPECT_EQ(rat->Slow(), 8); }},
        {"failed control still damages", 5, 10, 20, 4, 0, 500, {0.5f, 0.5f}, fight(5, 20), true, {},
         [this](clsPlayer&) {
             // Both draws of 0.5 give rolls of 5001, above Q = 1200, so nothing takes hold. The
             // spell still counts as worked, and the rat drops from 20 to 14.
             EXPECT_EQ(rat->Stun(), 0);
             EXPECT_EQ(rat->Hitpoints(), 14);
         }},
        {"control of a target gone from the room", 5, 10, 20, 4, 0, 500, {},
         [this](clsPlayer& p) {
             // The rat becomes the target and is then taken out of the room, so the spell finds no
             // opponent and charges nothing.
             rat = Fight(5, 20);
             p.Room()->Monster_Remove(rat->MonsterNum());
         },
         false, {"You're not fighitng."}},
        {"stun", 6, 0, 20, 4, 0, 500, {0.1f, 0.0f}, fight(5, 20), true, {"Your opponent cannot move."},
         [this](clsPlayer&) { EXPECT_EQ(rat->Stun(), 1); }, 20, 500},
        {"stun shrugged off still counts", 6, 0, 20, 4, 0, 500, {0.99f}, fight(5, 20), true,
         {"Your opponent shrugs off your spell!"}, [this](clsPlayer&) { EXPECT_EQ(rat->Stun(), 0); }, 20},
        {"stun of a target gone", 6, 0, 20, 4, 0, 500, {},
         [this](clsPlayer& p) {
             rat = Fight(5, 20);
             p.Room()->Monster_Remove(rat->MonsterNum());
         },
         false, {"You're not fighitng."}},
        {"strength aura", 7, 13, 10, 0, 100, 500, {}, nullptr, true, {},
         [](clsPlayer& p) {
             // The aura amount is also added to the bonus strength, so both read 3.
             EXPECT_EQ(p.Str_Aura_Amount(), 3);
             EXPECT_EQ(p.Str_Aura_Time(), 7);
             EXPECT_EQ(p.Bonuses()->Str(), 3);
         },
         7, 500},
        {"a weaker strength aura is replaced", 7, 13, 10, 0, 0, 500, {},
         [](clsPlayer& p) {
             // The previous case's aura is taken off the bonus and zeroed before a weaker one is
             // installed. The bonus therefore ends at 3 only if the cast replaces it.
             const AuraFields& f = Aura_Fields(AttributeAura::Strength);
             f.setBonus(*p.Bonuses(), num::Sub16(f.bonus(*p.Bonuses()), f.amount(p)));
             f.setAmount(p, 0);
             Replace_Aura(p, AttributeAura::Strength, 2, 5);
         },
         true, {},
         [](clsPlayer& p) { EXPECT_EQ(p.Bonuses()->Str(), 3); }},
        {"as strong an aura refuses", 7, 13, 10, 0, 0, 500, {}, nullptr, false, {"You already feel strong."}},
        {"strong enough", 7, 10, 10, 0, 0, 500, {}, nullptr, false, {"You are strong enough already."}},
        {"dexterity aura", 10, 0, 10, 0, 0, 500, {}, nullptr, false, {"You are quick enough already."}},
        {"mana equal to the amount refuses", 8, 50, 5, 0, 0, 500, {},
         [](clsPlayer& p) { p.SetMana(50); }, false,
         {"You do not have enough mana to convert at this time."}},
        {"one more mana converts", 8, 50, 5, 0, 0, 500, {},
         [](clsPlayer& p) {
             // 51 mana passes an amount of 50 where 50 did not, and energy 5 exactly covers the
             // cost.
             p.SetMana(51);
             p.SetSpell_Energy(5);
         },
         true, {},
         [](clsPlayer& p) {
             // Converting 50 of the 51 mana leaves 1.
             EXPECT_EQ(p.Mana(), 1);
             EXPECT_EQ(p.Spell_Energy(), 5 + 16 - 5);  // Int(1.001 * 50 / 3) gained, 5 charged
         }},
        {"difficulty 300 would divide by zero", 8, 50, 5, 300, 0, 500, {},
         [](clsPlayer& p) { p.SetMana(100); }, false, {"Spell Effect Bombed!"},
         [](clsPlayer& p) { EXPECT_EQ(p.Mana(), 100); }},
        {"energy over the capacity", 8, 50, 0, 0, 0, 500, {},
         [](clsPlayer& p) {
             p.SetMana(100);
             // Level 1 lowers the capacity below the 200 energy Run set, so conversion is refused.
             // The check puts level 20 back for the cases after it.
             p.SetLevel(1);
         },
         false, {"You have reached your capacity to store spell energy."},
         [](clsPlayer& p) { p.SetLevel(20); }},
        {"hold", 9, 0, 10, 0, 0, 500, {}, fight(5, 20), true, {"Your opponent cannot move."},
         [this](clsPlayer&) { EXPECT_EQ(rat->Stun(), 3); }},
        {"full heal", 11, 0, 100, 0, 100, 1000, {}, hurt, true, {},
         [max](clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), max); }, 85, 750},
        {"conjure", 13, 5, 10, 0, 0, 500, {}, nullptr, true,
         {"You wave your hand and the Glowing Stone falls from the air."},
         [this](clsPlayer&) { EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")).back(), "Glowing Stone"); }},
        {"conjure with an amount naming no item", 13, 4, 10, 0, 0, 500, {}, nullptr, false, {"Spell Effect Bombed!"}},
        {"not slowed", 14, 50, 10, 0, 0, 500, {}, nullptr, false, {"You have not been slowed."}},
        {"slowness cured", 14, 50, 10, 0, 0, 500, {0.2f}, [](clsPlayer& p) { p.SetSlow(3); }, true,
         {"You feel your natural speed return to you!"}, [](clsPlayer& p) { EXPECT_EQ(p.Slow(), 0); }},
        {"plea ignored", 14, 50, 10, 0, 0, 500, {0.6f}, [](clsPlayer& p) { p.SetSlow(3); }, true,
         {"Your please have been ignored."}, [](clsPlayer& p) { EXPECT_EQ(p.Slow(), 3); }},
        {"whisper", 15, 0, 10, 0, 0, 500, {}, nullptr, true,
         {QStringLiteral("You hear a whisper in your ear, '%1'").arg(player->AdjDamage())}},
    };
    for (const EffectCase& c : cases) Run(c);
}

TEST_F(EffectTest, RacesChangeThePower) {
    struct Case {
        Int16 race;
        Int16 healed;
    } cases[] = {{0, 30}, {1, 33}, {2, 15}, {3, 24}, {4, 39}, {9, 30}};
    Enter();
    // With a heal of 30, race 1 gives 33 = 30 * 1.1, race 2 gives 15 = 30 * 0.5, race 3 gives 24 =
    // 30 * 0.8 and race 4 gives 39 = 30 * 1.3. Races 0 and 9 keep the plain 30.
    for (const Case& c : cases) {
        player->SetRace(c.race);
        // The check captures c by reference, which holds because Run finishes before the loop
        // moves on.
        Run({"heal by race", 1, 30, 1, 0, 0, 100, {}, [](clsPlayer& p) { p.SetHitpoints(1); }, true, {},
             [&](clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 1 + c.healed) << c.race; }});
    }
}

TEST_F(EffectTest, RecallEndsInTheVillageWithTheTrailCleared) {
    Enter();
    player->Move(QStringLiteral("North"));
    player->Move(QStringLiteral("East"));
    ASSERT_EQ(player->Room(), Room(3));
    // The trail caption is filled by hand so its clearing can be seen.
    C().SetCaption(QStringLiteral("txtCrumb"), QStringLiteral("N E"));
    // Spell 4 is code 12 with cost 50 and difficulty 4. At level 0 the full 50 is charged, which
    // leaves 50 of the 100.
    Know(4, 12, 0, 50, 4000, 4);
    player->SetSpell_Energy(100);
    random.Push(0.0f);
    Magic().Cast_Spell(4);
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_EQ(C().Caption(QStringLiteral("txtCrumb")), "");
    EXPECT_EQ(ColourOf(QStringLiteral("You are whisked away.")), 0xFF00);
    EXPECT_EQ(player->Spell_Energy(), 50);
}

}  // namespace
