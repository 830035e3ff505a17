/*
 * Table-driven tests of fx::Monster_Special_Attack. Each case arms the fixture's monster with an
 * effect code, amount, level and chance, and queues the random draws the attack will take. It then
 * checks through Snapshot and ExpectOnly that only the named fields changed, and that the host log
 * holds the script's line (if any) followed by the monster's own message, both green. Further
 * tests cover the chance roll, which is always drawn first, a blow that kills, overflow and
 * level-zero errors that leave everything untouched, and code 103, the thief. The thief takes gold
 * and comes back as a new monster in another room.
 */
#include "effect_test_env.h"

#include "model/bmerror.h"
#include "support/qt_print.h"

using namespace fxtest;

namespace {

// The monster's own effect message; every attack that fires prints it as the last line.
const QString kMsg = QStringLiteral("The orc snarls.");
// The colour expected on every logged line.
constexpr Int32 kGreen = 0xFF00;

// One row of the effect table; an empty expected list means no snapshot field may change.
struct AttackCase {
    const char* name;
    Int16 code;
    Int16 amount;
    Int16 level;
    std::vector<float> draws;  // after the chance roll
    std::function<void(clsPlayer&, clsMonster&)> setup;
    Expected expected;
    const char* line;  // the script's own line, if any
};

// The character starts at 50 of 100 hit points, 50 of 100 mana and 200 of
// 500 spell energy; the monster at 500 of 1000.
const std::vector<AttackCase>& AttackCases() {
    // Built once on first call. Traces with A = amount, L = level: code 2 with draw 0.55 and A 10
    // hurts Int(0.55 x 10 + 1) = 6, so 50 becomes 44; code 17 with 0.5 and A 50 burns 26, so 200
    // becomes 174; code 4 with 0.99 heals 595, capped at 1000; code 11 gives 25 / 10 = 2.5, which
    // rounds to the even 2. Script outcomes: 0.15 x 7 + 1 = 2.05 gives k 2, 0.45 gives 4, 0.99
    // gives 7. Codes with no meaning print "Monster Effect Bombed!".
    static const std::vector<AttackCase> cases = {
        {"1 hurts A", 1, 30, 1, {}, {}, {{"C.Hitpoints", 20}}, nullptr},
        {"2 hurts 1 to A", 2, 10, 1, {0.55f}, {}, {{"C.Hitpoints", 44}}, nullptr},
        {"3 heals the monster A", 3, 30, 1, {}, {}, {{"M.Hitpoints", 530}}, nullptr},
        {"3 at full hit points changes nothing", 3, 30, 1, {}, [](clsPlayer&, clsMonster& m) { m.SetHitpoints(1000); },
         {}, nullptr},
        {"4 heals 1 to A, capped", 4, 600, 1, {0.99f}, {}, {{"M.Hitpoints", 1000}}, nullptr},
        {"5 drains A", 5, 20, 1, {}, {}, {{"C.Hitpoints", 30}, {"M.Hitpoints", 520}}, nullptr},
        {"6 drains 1 to A", 6, 10, 1, {0.35f}, {}, {{"C.Hitpoints", 46}, {"M.Hitpoints", 504}}, nullptr},
        {"7 burns A mana", 7, 30, 1, {}, {}, {{"C.Mana", 20}}, nullptr},
        {"7 never leaves mana below 0", 7, 80, 1, {}, {}, {{"C.Mana", 0}}, nullptr},
        {"8 burns 1 to A mana", 8, 10, 1, {0.0f}, {}, {{"C.Mana", 49}}, nullptr},
        {"9 stuns A / L", 9, 30, 10, {}, {}, {{"C.Stun", 3}}, nullptr},
        {"9 caps the stun at 10", 9, 30, 10, {}, [](clsPlayer& c, clsMonster&) { c.SetStun(9); }, {{"C.Stun", 10}},
         nullptr},
        {"10 stuns 1 to A / L", 10, 30, 10, {0.5f}, {}, {{"C.Stun", 2}}, nullptr},
        {"11 slows A / L, half to even", 11, 25, 10, {}, {}, {{"C.Slow", 2}}, nullptr},
        {"11 caps the slow at 30", 11, 50, 1, {}, {}, {{"C.Slow", 30}}, nullptr},
        {"12 caps the slow at 20", 12, 50, 1, {0.99f}, {}, {{"C.Slow", 20}}, nullptr},
        {"13 raises the monster's shield", 13, 40, 1, {0.95f},
         [](clsPlayer&, clsMonster& m) { m.SetDamage_Shield_Length(2); },
         {{"M.Damage_Shield_Length", 12}, {"M.Damage_Shield_Amount", 40}}, nullptr},
        {"14 hastes the monster by A / L", 14, 30, 10, {0.0f}, [](clsPlayer&, clsMonster& m) { m.SetHaste_Time(2); },
         {{"M.Haste_Time", 3}, {"M.Haste_Amount", 3}}, nullptr},
        {"15 weakens a character without weakness", 15, 20, 4, {0.55f}, {},
         {{"C.Weak_Amount", 5}, {"C.Weak_Time", 6}}, nullptr},
        {"15 compares with A itself, so it sets the weakness anew", 15, 20, 4, {0.0f},
         [](clsPlayer& c, clsMonster&) {
             c.SetWeak_Amount(5);
             c.SetWeak_Time(8);
         },
         {{"C.Weak_Amount", 5}, {"C.Weak_Time", 1}}, nullptr},
        {"15 extends a weakness of exactly A", 15, 20, 1, {0.25f},
         [](clsPlayer& c, clsMonster&) {
             c.SetWeak_Amount(20);
             c.SetWeak_Time(4);
         },
         {{"C.Weak_Time", 7}}, nullptr},
        {"15 leaves a stronger weakness alone", 15, 20, 1, {},
         [](clsPlayer& c, clsMonster&) {
             c.SetWeak_Amount(30);
             c.SetWeak_Time(4);
         },
         {}, nullptr},
        {"16 burns A spell energy", 16, 50, 1, {}, {}, {{"C.Spell_Energy", 150}}, nullptr},
        {"16 never below 0", 16, 500, 1, {}, {}, {{"C.Spell_Energy", 0}}, nullptr},
        {"17 burns 1 to A spell energy", 17, 50, 1, {0.5f}, {}, {{"C.Spell_Energy", 174}}, nullptr},
        {"18 is no code", 18, 5, 1, {}, {}, {}, "Monster Effect Bombed!"},
        {"50 is no code", 50, 5, 1, {}, {}, {}, "Monster Effect Bombed!"},
        {"100 is no code", 100, 5, 1, {}, {}, {}, "Monster Effect Bombed!"},
        {"105 is no code", 105, 5, 1, {}, {}, {}, "Monster Effect Bombed!"},

        // The scripts: k = Int(r x 7 + 1), then the outcome's own draws.
        {"lich 1 freezes 1 to 4", 101, 40, 1, {0.0f, 0.99f}, {}, {{"C.Stun", 4}},
         "A rush of ice blasts you and you freeze!"},
        {"lich 2 stuns 2, capped", 101, 40, 1, {0.15f}, [](clsPlayer& c, clsMonster&) { c.SetStun(9); },
         {{"C.Stun", 10}}, "The shock of thunder slams into you!"},
        {"lich 3 burns 600 mana", 101, 40, 1, {0.30f}, {}, {{"C.Mana", 0}}, "Your mind slips away."},
        {"lich 4 drains by half", 101, 40, 1, {0.45f, 0.5f}, {}, {{"C.Hitpoints", 40}, {"M.Hitpoints", 510}},
         "You feel weakend and the lich grows stronger."},
        {"lich 5 drains by half", 101, 40, 1, {0.60f, 0.0f}, {}, {},
         "You feel weakend and the lich grows stronger."},
        {"lich 6 blasts", 101, 40, 1, {0.75f, 0.5f}, {}, {{"C.Hitpoints", 29}},
         "Fire, Lightning and Ice slam into you at the same time."},
        {"lich 7 blasts", 101, 40, 1, {0.99f, 0.0f}, {}, {{"C.Hitpoints", 49}},
         "Fire, Lightning and Ice slam into you at the same time."},
        {"pentagram 1 burns 600 mana", 102, 40, 1, {0.0f}, {}, {{"C.Mana", 0}},
         "There's a flash and the pentagram is gone. You feel mentally drained."},
        {"pentagram 2 drains by half", 102, 40, 1, {0.15f, 0.99f}, {}, {{"C.Hitpoints", 30}, {"M.Hitpoints", 520}},
         "The pentagram turns blue and grows to your size. It wraps around you!"},
        {"pentagram 3 blasts", 102, 40, 1, {0.30f, 0.99f}, {}, {{"C.Hitpoints", 10}},
         "A shower of meteors flies from the pentagram and smashes you!"},
        {"pentagram 4 blasts", 102, 40, 1, {0.45f, 0.0f}, {}, {{"C.Hitpoints", 49}},
         "A shower of meteors flies from the pentagram and smashes you!"},
        {"pentagram 5 holds", 102, 40, 1, {0.60f, 0.99f}, {}, {{"C.Slow", 8}},
         "Things start to speed up and you feel yourself slow down!"},
        {"pentagram 6 holds, capped at 20", 102, 40, 1, {0.75f, 0.99f},
         [](clsPlayer& c, clsMonster&) { c.SetSlow(15); }, {{"C.Slow", 20}},
         "Things start to speed up and you feel yourself slow down!"},
        {"pentagram 7 flame shield", 102, 40, 1, {0.99f, 0.0f}, {},
         {{"M.Damage_Shield_Length", 1}, {"M.Damage_Shield_Amount", 100}}, "Flame begins to surround Talmok!"},
        {"demon 1 burns 1000 mana", 104, 40, 1, {0.0f}, {}, {{"C.Mana", 0}},
         "Baal'Zok cackles with evil glee as your mind begins to be tapped!"},
        {"demon 2 drains by half", 104, 40, 1, {0.15f, 0.5f}, {}, {{"C.Hitpoints", 40}, {"M.Hitpoints", 510}},
         "Streams of red light escape you body and flow into Baal'Zok!"},
        {"demon 3 blasts", 104, 40, 1, {0.30f, 0.5f}, {}, {{"C.Hitpoints", 29}},
         "Yellow lightning jumps from the demons fingers striking you!"},
        {"demon 4 disperses 300 energy", 104, 40, 1, {0.45f}, [](clsPlayer& c, clsMonster&) { c.SetSpell_Energy(400); },
         {{"C.Spell_Energy", 100}}, "Your store of refined energy is dispersed!"},
        {"demon 5 holds", 104, 40, 1, {0.60f, 0.0f}, {}, {{"C.Slow", 1}},
         "Hands from the earth begin to grab at you and hold you!"},
        {"demon 6 holds", 104, 40, 1, {0.75f, 0.5f}, {}, {{"C.Slow", 5}},
         "Hands from the earth begin to grab at you and hold you!"},
        {"demon 7 bone spikes", 104, 40, 1, {0.99f, 0.5f}, [](clsPlayer&, clsMonster& m) { m.SetDamage_Shield_Amount(7); },
         {{"M.Damage_Shield_Length", 6}, {"M.Damage_Shield_Amount", 100}}, "Large bone spikes protrude from the demon."},
    };
    // Returned by reference to the static, so every loop walks the same table.
    return cases;
}

class SpecialAttack : public EffectTest {
protected:
    // Percent defaults to 100, so the 0.5 chance roll every table case pushes always fires.
    void Arm(Int16 code, Int16 amount, Int16 level, Int16 percent = 100) {
        monster->SetEffect(code);
        monster->SetAmount(amount);
        monster->SetLevel(level);
        monster->SetPercent_Effect(percent);
        monster->SetEffect_Msg(kMsg);
    }
};

// Each case starts from Fresh so no effect carries over from the row before.
TEST_F(SpecialAttack, EachCodeChangesOnlyWhatItNamesAndPrintsItsLinesInGreen) {
    for (const AttackCase& c : AttackCases()) {
        SCOPED_TRACE(c.name);
        Fresh();
        Arm(c.code, c.amount, c.level);
        if (c.setup) c.setup(*player, *monster);
        // Taken after the setup, so the values the setup gives form the baseline that ExpectOnly
        // compares against.
        const auto before = Snapshot(*player, *monster);
        random.Push(0.5f);  // the chance roll against 100
        for (float d : c.draws) random.Push(d);

        fx::Monster_Special_Attack(host, monster);

        ExpectOnly(c.expected, before, *player, *monster);
        EXPECT_EQ(random.Remaining(), 0u) << "every scripted draw is used, no more";
        std::vector<HostLine> want;
        // A script's own line is logged before the monster's message.
        if (c.line) want.push_back({QString::fromUtf8(c.line), kGreen});
        want.push_back({kMsg, kGreen});
        EXPECT_EQ(host.log, want);
    }
}

// As the rows show, the attack fires only when the draw times 100 lies below the percent: 29 < 30
// fires, while 30 against 30 and 0 against 0 do not.
TEST_F(SpecialAttack, TheChanceRollComesFirstAndAFailedOnePrintsNothing) {
    struct Roll {
        float r;
        Int16 percent;
        bool fires;
    };
    const std::vector<Roll> rolls = {{0.99f, 100, true}, {0.0f, 0, false}, {0.29f, 30, true}, {0.30f, 30, false}};
    for (const Roll& roll : rolls) {
        SCOPED_TRACE(testing::Message() << "r " << roll.r << " chance " << roll.percent);
        Fresh();
        Arm(1, 30, 1, roll.percent);
        random.Push(roll.r);
        fx::Monster_Special_Attack(host, monster);
        EXPECT_EQ(player->Hitpoints(), roll.fires ? 20 : 50);
        EXPECT_EQ(host.log.size(), roll.fires ? 1u : 0u);
        // Exactly one draw and one reseed whether or not the roll succeeds, so a failed roll draws
        // nothing further.
        EXPECT_EQ(random.Draws(), 1);
        EXPECT_EQ(random.Reseeds(), 1);
    }
}

// A drain of 60 from 50 hit points leaves -10, which raises one death; the monster is still healed
// by the full 60, 500 to 560.
TEST_F(SpecialAttack, ABlowBelowZeroRaisesTheCharactersDeathAndTheDrainStillHeals) {
    Arm(5, 60, 1);
    random.Push(0.0f);
    fx::Monster_Special_Attack(host, monster);
    EXPECT_EQ(deaths.playerDeaths, 1);
    EXPECT_EQ(monster->Hitpoints(), 560);
}

// Each case pushes past a range: -10 - 32767 lies below the 16-bit range, 2147483640 + 10 passes
// the 32-bit maximum, 5 + 32767 passes 16 bits, and code 11 divides by the level 0.
TEST_F(SpecialAttack, OverflowAndALevelOfZeroAreErrorsThatChangeNothing) {
    struct Bad {
        const char* name;
        Int16 code;
        Int16 amount;
        Int16 level;
        std::function<void(clsPlayer&, clsMonster&)> setup;
        int32_t error;
    };
    const std::vector<Bad> bads = {
        {"hit points below -32768", 1, 32767, 1, [](clsPlayer& c, clsMonster&) { c.SetHitpoints(-10); },
         ErrNum::Overflow},
        {"a monster heal past 32 bits", 3, 10, 1,
         [](clsPlayer&, clsMonster& m) {
             m.SetHitPointsMax(2147483647);
             m.SetHitpoints(2147483640);
         },
         ErrNum::Overflow},
        {"a stun past 16 bits", 9, 32767, 1, [](clsPlayer& c, clsMonster&) { c.SetStun(5); }, ErrNum::Overflow},
        {"a division by level 0", 11, 10, 0, {}, ErrNum::DivisionByZero},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.name);
        Fresh();
        Arm(b.code, b.amount, b.level);
        if (b.setup) b.setup(*player, *monster);
        const auto before = Snapshot(*player, *monster);
        // Enough draws for the chance roll and one more; unused draws are not checked here.
        random.Push({0.0f, 0.5f});
        try {
            fx::Monster_Special_Attack(host, monster);
            ADD_FAILURE() << "no error";
        } catch (const BMError& e) {
            EXPECT_EQ(e.Number(), b.error);
        }
        // The error must come before any field is changed or any line is printed.
        ExpectOnly({}, before, *player, *monster);
        EXPECT_TRUE(host.log.empty());
    }
}

// --- The thief --------------------------------------------------------------

class Thief : public SpecialAttack {
protected:
    // Code 103 with level 75. The name, gold, wounds, stun and hate set here let the tests tell
    // what the new thief keeps (wounds and gold) from what it loses (timed effects and hatred).
    void SetUp() override {
        SpecialAttack::SetUp();
        Arm(103, 0, 75);
        monster->SetMonsterName(QStringLiteral("Skarvel"));
        monster->SetGold(40);
        monster->SetHitpoints(4321);
        monster->SetStun(3);
        monster->Add_HateList(player);
        player->SetGold(1000);
    }
    // The thief in room d, or no object.
    std::shared_ptr<clsMonster> ThiefIn(Int32 d) {
        // A room without the thief hands back an object numbered -1, which maps to nullptr here.
        std::shared_ptr<clsMonster> m = Room(d)->Monster_Get_Class(fx::ThiefMonsterNum);
        return m->MonsterNum() == -1 ? nullptr : m;
    }
};

TEST_F(Thief, StealsUpToATenthAndComesBackAnewInAnotherRoom) {
    struct Steal {
        Int32 gold;
        float r;
        Int32 stolen;
    };
    // Int(gold x 0.1 x r); 10 gold or less never yields a whole coin.
    const std::vector<Steal> steals = {{1000, 0.5f, 50}, {1000, 0.99f, 99}, {10, 0.99f, 0}, {0, 0.5f, 0}, {11, 0.99f, 1}};
    for (const Steal& s : steals) {
        SCOPED_TRACE(testing::Message() << s.gold << " gold, r " << s.r);
        Fresh();
        player->SetGold(s.gold);
        // Kept because the old thief's number is the one removed from the monster list.
        const Int32 oldNumber = monster->MonsterNum();
        // Chance, then the room (6 rooms: 2 + Int(4 r), 0.5 -> room 4), then the purse.
        random.Push({0.0f, 0.5f, s.r});

        fx::Monster_Special_Attack(host, monster);

        EXPECT_EQ(player->Gold(), s.gold - s.stolen);
        // After the theft the character has no target, the old object is gone from room 3, the
        // list is refilled once and the store is asked once for the thief's row.
        EXPECT_EQ(player->Monster()->MonsterNum(), -1) << "the target is cleared";
        EXPECT_EQ(Room(3)->MonsterCount(), 0) << "the old thief left the room";
        EXPECT_EQ(host.removedFromList, std::vector<Int32>{oldNumber});
        EXPECT_EQ(host.fills, 1);
        EXPECT_EQ(host.asked, (std::vector<std::pair<Int32, Int16>>{{fx::ThiefMonsterNum, fx::ThiefLevel}}));

        const std::shared_ptr<clsMonster> anew = ThiefIn(4);
        ASSERT_TRUE(anew);
        EXPECT_NE(anew, monster);
        EXPECT_EQ(anew->NPC(), 0);
        EXPECT_EQ(anew->HitPointsMax(), 6500);
        // The new thief is a different object: it keeps the old one's hit points and adds the
        // stolen gold to its own, but has no stun and hates no one.
        EXPECT_EQ(anew->Hitpoints(), 4321) << "it keeps its wounds";
        EXPECT_EQ(anew->Gold(), 40 + s.stolen);
        EXPECT_EQ(anew->Room(), Room(4));
        EXPECT_EQ(anew->Stun(), 0) << "none of the old one's timed effects";
        EXPECT_EQ(anew->HateListCount(), 0) << "it hates nobody";

        // Stealing nothing prints a taunt instead of the purse line.
        const QString line = s.stolen == 0
                                 ? QStringLiteral("'Bah, you broke bastard!', snarls Skarvel as he disappears into the shadows.")
                                 : QStringLiteral("Your purse feels lighter as Skarvel takes %1 gold and slips away.").arg(s.stolen);
        EXPECT_EQ(host.log, (std::vector<HostLine>{{line, kGreen}, {kMsg, kGreen}}));
    }
}

// Landing room is 2 + Int(4r). 0.0 gives 2, 0.999 gives 2 + Int(3.996) = 5, 0.25 gives 3 twice
// before 0.5 gives 4, and 0.3 gives 3 before 0.0 gives 2.
TEST_F(Thief, NeverLandsInTheCharactersRoomNorOutsideTheVillageOrTheLastRoom) {
    // Rooms 2 to 5 of 6; the character stands in room 3. Draws that give
    // room 3 are drawn again; the extremes of r stay within 2 and 5.
    struct Landing {
        std::vector<float> roomDraws;
        Int32 room;
    };
    const std::vector<Landing> landings = {
        {{0.0f}, 2}, {{0.999f}, 5}, {{0.25f, 0.25f, 0.5f}, 4}, {{0.3f, 0.0f}, 2},
    };
    for (const Landing& l : landings) {
        SCOPED_TRACE(l.room);
        Fresh();
        random.Push(0.0f);
        for (float d : l.roomDraws) random.Push(d);
        // The purse draw comes after the last room draw.
        random.Push(0.5f);
        fx::Monster_Special_Attack(host, monster);
        EXPECT_EQ(random.Remaining(), 0u);
        // Rooms 0 to RoomCount inclusive are all checked, so exactly one room may hold a thief.
        for (Int32 d = 0; d <= RoomCount; ++d) EXPECT_EQ(bool(ThiefIn(d)), d == l.room) << "room " << d;
    }
}

// With three rooms the candidate range holds room 2 alone, and putting both the thief and the
// character there leaves no room to draw.
TEST_F(Thief, StaysWhereItIsWhenNoRoomQualifies) {
    // Three rooms: the only candidate is room 2, where the character stands.
    RoomCount = 3;
    MapRooms.resize(4);
    Room(3)->Monster_Remove(monster->MonsterNum());
    Room(2)->Monster_Add(monster);
    monster->SetRoom(Room(2));
    MoveCharacterTo(2);
    random.Push({0.0f, 0.5f});  // chance and purse: no room is drawn

    fx::Monster_Special_Attack(host, monster);

    // The theft still happens: Int(1000 x 0.1 x 0.5) = 50, so 950 for the character and 40 + 50 =
    // 90 for the thief.
    EXPECT_EQ(player->Gold(), 950);
    EXPECT_EQ(monster->Gold(), 90);
    EXPECT_EQ(Room(2)->Monster_Get_Num(monster->MonsterNum()), monster);
    EXPECT_EQ(player->Monster(), monster) << "the fight goes on";
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(host.fills, 1);
    EXPECT_EQ(host.log.size(), 2u);
}

// Both failures are run on fresh state, one with the row missing and one with the store's fetch
// failing.
TEST_F(Thief, AMissingOrFailedRowLeavesNoThiefBehind) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "no such row" : "store error");
        Fresh();
        host.missingRow = missing;
        host.failMonsterGet = !missing;
        random.Push({0.0f, 0.5f, 0.5f});
        fx::Monster_Special_Attack(host, monster);
        // The old thief has left and no new one was placed, yet the gold is taken and both lines
        // are printed.
        for (Int32 d = 0; d <= RoomCount; ++d) EXPECT_EQ(Room(d)->MonsterCount(), 0) << "room " << d;
        EXPECT_EQ(player->Gold(), 950);
        EXPECT_EQ(host.log.size(), 2u);
    }
}

}  // namespace
