// The item effects and special attacks as the adventure runs them: lines in
// its log, the monster list and the monster's death through the core.
#include "adventure_env.h"

using namespace advtest;

namespace {

// Room 2, the room north of the start, holds the thief, whose effect fires at 100 percent with a
// message of its own, and an orc.
class CoreEffects : public AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        thief = Monster(QStringLiteral("Skarvel"), 5);
        thief->SetEffect(103);
        thief->SetPercent_Effect(100);
        thief->SetEffect_Msg(QStringLiteral("Skarvel grins."));
        orc = Monster(QStringLiteral("Orc"));
        populate = [this] {
            Place(Room(2), thief);
            Place(Room(2), orc);
        };
        Load();
        core->cmdExits_Click(0);  // North into room 2
        player->SetGold(500);
    }
    std::shared_ptr<clsMonster> thief, orc;
};

TEST_F(CoreEffects, TheThiefLeavesTheListAndTheLogInGreen) {
    ASSERT_EQ(ListTexts(QStringLiteral("cmbMonsters")), (std::vector<QString>{QStringLiteral("Skarvel"), QStringLiteral("Orc")}));
    player->SetMonster(thief);
    random.Push({0.0f, 0.5f, 0.5f});  // chance; room 2 + Int(2 x 0.5) = 3; the purse
    core->Monster_Special_Attack(thief);

    EXPECT_EQ(player->Gold(), 475);
    // The fled thief is no longer the target: the player's monster reads number -1, and the list,
    // the room and the caption drop it too.
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("Orc")});
    EXPECT_EQ(Room(2)->MonsterCount(), 1);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblAttacking")), QStringLiteral("Attacking: None"));
    // Both the theft line and the effect's own message are logged in 0xFF00.
    EXPECT_EQ(ColourOf(QStringLiteral("Your purse feels lighter as Skarvel takes 25 gold and slips away.")), 0xFF00);
    EXPECT_EQ(ColourOf(QStringLiteral("Skarvel grins.")), 0xFF00);
}

// Binding the orc makes it the target whose death the core handles, so the effect's kill prints
// the slain line and leaves only Skarvel in the list.
TEST_F(CoreEffects, AnItemEffectThatKillsTheBoundTargetRunsItsDeath) {
    player->SetMonster(orc);
    core->Bind_EventMonster(orc);
    random.Push({0.0f, 0.5f, 0.5f});  // chance, then what the death itself draws
    core->Apply_Item_Effect(orc, 100, QStringLiteral("The blade sings."), 50, 1);
    EXPECT_TRUE(Logged(QStringLiteral("You have slain a Orc")));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("Skarvel")});
    EXPECT_EQ(ColourOf(QStringLiteral("The blade sings.")), 0xFF00);
}

}  // namespace

namespace {

// A shield length of 32767 cannot grow by one more tick, so each tick logs one overflow line in
// 0xFF and the core stays loaded; the thief's effect is switched off so only the orc's attack
// fires.
TEST_F(CoreEffects, AnOverflowInASpecialAttackIsOneRedLineOfTheTickAndTheGameGoesOn) {
    SetRandomSource(nullptr);  // the tick draws freely; the attack always fires
    orc->SetEffect(13);
    orc->SetPercent_Effect(100);
    orc->SetDamage_Shield_Length(32767);  // one more tick of shield does not fit
    orc->Add_HateList(player);
    thief->SetEffect(0);
    for (int tick = 1; tick <= 2; ++tick) {
        // Only lines added during this tick are counted.
        const std::size_t before = core->LogLines().size();
        core->Timer_Timer();
        int errors = 0;
        for (std::size_t i = before; i < core->LogLines().size(); ++i) {
            const LogLine& l = core->LogLines()[i];
            if (l.text.startsWith(QStringLiteral("Error"))) {
                ++errors;
                EXPECT_EQ(l.text, QStringLiteral("Error 6: Overflow"));
                EXPECT_EQ(l.color, 0xFF);
            }
        }
        EXPECT_EQ(errors, 1) << "tick " << tick;
        EXPECT_TRUE(core->Loaded());
    }
    // Neither failed tick changed the length.
    EXPECT_EQ(orc->Damage_Shield_Length(), 32767);
}

}  // namespace

#include "datastore/bmdb.h"
#include "support/fixture_db.h"

namespace {

// The fled thief is rebuilt in room 3 from the stored data: level, NPC flag and maximum hit points
// come from there, while the 17 hit points, the gold plus the 25 stolen and the effect carry over.
TEST_F(CoreEffects, TheThiefComesBackFromItsStoredRowInTheRoomItFledTo) {
    FixtureDb fixture{FixtureDb::ShippedContent{}};
    fixture.Open();
    thief->SetHitpoints(17);
    random.Push({0.0f, 0.5f, 0.5f});  // chance; room 3; the purse
    for (int i = 0; i < 50; ++i) random.Push(0.5f);  // what making the monster draws
    core->Monster_Special_Attack(thief);

    const auto anew = Room(3)->Monster_Get_Class(100034);
    ASSERT_NE(anew->MonsterNum(), -1);
    EXPECT_EQ(anew->MonsterName(), QStringLiteral("Skarvel"));
    EXPECT_EQ(anew->Level(), 75);
    EXPECT_EQ(anew->NPC(), 0);
    EXPECT_EQ(anew->HitPointsMax(), 6500);
    EXPECT_EQ(anew->Hitpoints(), 17);
    EXPECT_EQ(anew->Gold(), thief->Gold() + 25);
    EXPECT_EQ(anew->Effect(), 103) << "it can steal again";
    fixture.Close();
}

}  // namespace
