#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/random.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {

struct MonsterRow {
    int num;
    const char* name;
    bool npc = false;
    double hp = 100;
    double gold = 10;
    double exp = 10;
    double lootDrop = 0;
    double ac = 3;
    const char* talk = nullptr;
};

QString MonsterText(const MonsterRow& m) {
    QString s = QStringLiteral(
                    "Monster_Num: %1\nMonster_Name: %2\nMonster_Desc: The %2.\nNPC: %3\nAggro: 1\nAC: %4\n"
                    "Attack: 5\nDamage: 4\nAttack_Speed: 2\nHP: %5\nExp: %6\nGold: %7\nEffect: 3\n"
                    "Effect_Msg: bites hard\nAmount: 2\nPercent_Effect: 15\nLootDrop: %8\nlootpercent: 40\n")
                    .arg(m.num)
                    .arg(QString::fromUtf8(m.name))
                    .arg(m.npc ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(m.ac)
                    .arg(m.hp)
                    .arg(m.exp)
                    .arg(m.gold)
                    .arg(m.lootDrop);
    if (m.talk) s += QStringLiteral("Talk: %1\n").arg(QString::fromUtf8(m.talk));
    return s + QLatin1Char('\n');
}

// Dungeon 1: the rat and the wolf, and the hermit who talks; dungeon 2: the
// wolf again and the brute; dungeon 3: only the hermit; dungeon 4: nothing.
QMap<QString, QString> Content(const std::vector<MonsterRow>& extra = {}) {
    std::vector<MonsterRow> rows = {
        {11, "Rat"},
        {12, "Wolf", false, 50, 4, 30, 91},
        {100005, "Hermit", true, 20, 0, 0, 0, 1, "Leave me be."},
        {21, "Brute", false, 10, 1, 1, 0, 20000},
    };
    rows.insert(rows.end(), extra.begin(), extra.end());
    QString text;
    for (const auto& r : rows) text += MonsterText(r);
    return {{QStringLiteral("Monsters"), text},
            {QStringLiteral("Monster_Dungeon"),
             QStringLiteral("@columns Monster_Num Dungeon_Num\n11 1\n12 1\n100005 1\n12 2\n21 2\n100005 3\n")}};
}

// r that turns into a roll of 1..n equal to `roll`.
float R(int roll, int n = 100) { return (static_cast<float>(roll) - 0.5f) / static_cast<float>(n); }

TEST(MonsterExperience, TheExperienceTableAndItsFactorAtTheListedLevels) {
    FixtureDb fx;
    clsBMDB& db = fx.Open();
    struct Case {
        Int16 level;
        Int32 needed;
        double factor;
    };
    const std::vector<Case> cases = {
        {1, 1000, 1.0},          {2, 2000, 1.0},          {3, 4000, 4.0 / 3.0},   {5, 16000, 3.2},
        {10, 512000, 51.2},      {11, 1024000, 1024000.0 / 11000.0},              {12, 1524000, 127.0},
        {20, 5524000, 276.2},    {90, 177024000, 177024000.0 / 90000.0},
        {91, 181024000, 181024000.0 / 90100.0},  {92, 185524000, 185524000.0 / 90200.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.Exp_Needed(c.level), c.needed) << "level " << c.level;
        EXPECT_NEAR(db.Exp_Modifier(c.level), c.factor, 1e-9) << "level " << c.level;
    }
    EXPECT_NEAR(db.Exp_Modifier(90), 1966.93, 0.01);
    EXPECT_NEAR(db.Exp_Modifier(91), 2009.14, 0.01);
    EXPECT_NEAR(db.Exp_Modifier(92), 2056.80, 0.01);
    EXPECT_EQ(db.Exp_Needed(0), 1000);
    EXPECT_EQ(db.Exp_Needed(150), 446524000);
    try {
        db.Exp_Modifier(0);
        ADD_FAILURE() << "level 0 divides by zero";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::DivisionByZero);
    }
    EXPECT_THROW(db.Exp_Needed(528), BMError);
    EXPECT_NO_THROW(db.Exp_Needed(527));
}

TEST(MonsterGeneration, LevelScalesHitPointsGoldAndExperience) {
    FixtureDb fx(Content());
    clsBMDB& db = fx.Open();
    struct Case {
        Int16 level;
        float rGold, rHp;
        Int32 goldRandom, goldNumbered;  // Create_Monster, Monster_Get
        Int32 hp;
        Int32 expRandom, expNumbered;
    };
    // The rat: HP 100, Gold 10, Exp 10.
    const std::vector<Case> cases = {
        {2, 0.0f, 0.0f, 0, 0, 200, 10, 12},
        {2, 0.999f, 0.999f, 34, 19, 181, 10, 12},   // 200 - Int(19.98)
        {2, 0.5f, 0.5f, 17, 10, 190, 10, 12},
        {1, 0.999f, 0.95f, 17, 9, 91, 10, 12},      // level 1: factor 1, Int(12.5)
        {3, 0.2f, 0.0f, 10, 6, 300, 13, 16},        // 13.33 rounds to 13, Int(16.25)
    };
    for (const Case& c : cases) {
        ScriptedRandomSource src;
        SetRandomSource(&src);
        // Create_Monster in dungeon 1: the row (the rat is first), gold, hit
        // points, then a loot roll that fails (LootDrop 0, roll 10).
        src.Push({R(1, 2), c.rGold, c.rHp, R(10)});
        auto rnd = db.Create_Monster(c.level, 1);
        ASSERT_TRUE(rnd);
        EXPECT_EQ(src.Remaining(), 0u);
        src.Push({c.rGold, c.rHp});
        auto byNum = db.Monster_Get(11, c.level);
        ASSERT_TRUE(byNum);
        EXPECT_EQ(src.Remaining(), 0u);
        const std::string at = "level " + std::to_string(c.level) + " r " + std::to_string(c.rGold);

        EXPECT_EQ(rnd->Gold(), c.goldRandom) << at;
        EXPECT_EQ(byNum->Gold(), c.goldNumbered) << at;
        for (const auto& m : {rnd, byNum}) {
            EXPECT_EQ(m->Hitpoints(), c.hp) << at;
            EXPECT_EQ(m->HitPointsMax(), c.hp) << at;
            EXPECT_EQ(m->Level(), c.level) << at;
            EXPECT_EQ(m->AC(), 3 * c.level) << at;
            EXPECT_EQ(m->Attack(), 5 * c.level) << at;
            EXPECT_EQ(m->Damage(), 4 * c.level) << at;
            EXPECT_EQ(m->Amount(), 2 * c.level) << at;
            EXPECT_EQ(m->Mana(), 10 * c.level) << at;
            EXPECT_EQ(m->ManaMax(), 10 * c.level) << at;
            EXPECT_EQ(m->Attack_Speed(), 2) << at;  // never scaled
            EXPECT_EQ(m->Aggro(), 1);
            EXPECT_EQ(m->Effect(), 3);
            EXPECT_EQ(m->Percent_Effect(), 15);
            EXPECT_EQ(m->Effect_Msg(), QStringLiteral("bites hard"));
            EXPECT_EQ(m->MonsterName(), QStringLiteral("Rat"));
            EXPECT_EQ(m->MonsterDesc(), QStringLiteral("The Rat."));
            EXPECT_EQ(m->Inventory_Count(), 0);
        }
        EXPECT_EQ(rnd->Exp(), c.expRandom) << at;
        EXPECT_EQ(byNum->Exp(), c.expNumbered) << at;
        EXPECT_EQ(rnd->MonsterNum(), -1);
        EXPECT_EQ(rnd->MonsterClass(), 0);
        EXPECT_EQ(byNum->MonsterNum(), 11);
        EXPECT_EQ(byNum->MonsterClass(), 11);
        SetRandomSource(nullptr);
    }
}

TEST(MonsterGeneration, ARandomMonsterReseedsAndALevelBelowOneMakesLevelOne) {
    FixtureDb fx(Content());
    clsBMDB& db = fx.Open();
    ScriptedRandomSource src{R(1, 2), 0.0f, 0.0f, R(10)};
    SetRandomSource(&src);
    auto m = db.Create_Monster(-3, 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Level(), 1);
    EXPECT_EQ(m->Hitpoints(), 100);
    EXPECT_EQ(src.Reseeds(), 1);
    // Made by number, the running source is used without a re-seed.
    src.Push({0.0f, 0.0f});
    ASSERT_TRUE(db.Monster_Get(12, 4));
    EXPECT_EQ(src.Reseeds(), 1);
}

TEST(MonsterGeneration, LootChanceAndTheBandsOfOneTwoOrThreeItems) {
    // No item templates: every loot draw makes the blank item, which still
    // goes into the monster's hands (Create_Item: re-seed, two rolls).
    struct Case {
        double lootDrop;
        int p;   // the loot roll
        int q;   // the band roll, 0 when none is due
        int items;
    };
    const std::vector<Case> cases = {
        {0, 9, 74, 1},  {0, 10, 0, 0},   // LootDrop 0: loot below 10
        {0, 1, 75, 2},  {0, 1, 94, 2},  {0, 1, 95, 3}, {0, 1, 100, 3}, {0, 1, 1, 1},
        {91, 100, 50, 1},                 // from 91 on always
        {-9, 1, 0, 0},                    // never at -9
        {45, 54, 60, 1}, {45, 55, 0, 0},
    };
    for (const Case& c : cases) {
        // Dungeon 5 holds only the looter.
        auto content = Content({{31, "Looter", false, 100, 10, 10, c.lootDrop}});
        content[QStringLiteral("Monster_Dungeon")] += QStringLiteral("31 5\n");
        FixtureDb fx(content);
        clsBMDB& db = fx.Open();
        ScriptedRandomSource src{0.0f, 0.0f, 0.0f, R(c.p)};
        if (c.q) src.Push(R(c.q));
        for (int i = 0; i < c.items; ++i) src.Push({0.99f, 0.99f});
        SetRandomSource(&src);
        auto m = db.Create_Monster(3, 5);
        ASSERT_TRUE(m) << "loot " << c.lootDrop << " p " << c.p;
        EXPECT_EQ(src.Remaining(), 0u) << "loot " << c.lootDrop << " p " << c.p << " q " << c.q;
        EXPECT_EQ(m->Inventory_Count(), c.items) << "loot " << c.lootDrop << " p " << c.p << " q " << c.q;
        EXPECT_EQ(src.Reseeds(), 1 + c.items);  // each loot item re-seeds too
        const auto items = m->Get_All_Inventory_Item();
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->ItemNum(), -2 - static_cast<Int32>(i));
            EXPECT_EQ(items[i]->TypeNum(), 0);
            EXPECT_EQ(items[i]->LongName(), QString());
        }
        SetRandomSource(nullptr);
    }
}

TEST(MonsterGeneration, LootItemsComeFromTheLevelWindowOfTheMonster) {
    auto content = Content();
    content[QStringLiteral("Item_Type")] = QStringLiteral(
        "Type_Num: 7\nType_Name: Bone\nCat_Num: 0\nLevel: 2\nWorth: 1\nBase: 0\nUnique: False\nPrefix: 1\n"
        "suffix: 1\nUseable: False\nUse_Effect: 0\nUse_Amount: 0\nUse_Charge: 0\nEffect: 0\nAmount: 0\n"
        "Percent_Effect: 0\n");
    content[QStringLiteral("Attribute")] =
        QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 0\nWorth: 0\n");
    content[QStringLiteral("Monster_Dungeon")] += QStringLiteral("12 6\n");
    FixtureDb fx(content);
    clsBMDB& db = fx.Open();
    // The wolf (LootDrop 91) at level 2: row, gold, hit points, loot, band
    // (one item); the item: two rolls (ordinary), its row, a magic roll
    // above the wolf's 40 percent.
    ScriptedRandomSource src{0.0f, 0.0f, 0.0f, R(50), R(10), R(50), R(50), 0.0f, R(41)};
    SetRandomSource(&src);
    auto m = db.Create_Monster(2, 6);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Inventory_Count(), 1);
    const auto bone = m->Get_All_Inventory_Item().front();
    EXPECT_EQ(bone->TypeNum(), 7);
    EXPECT_EQ(bone->LongName(), QStringLiteral("Bone"));
    EXPECT_EQ(bone->ItemNum(), -2);
    EXPECT_EQ(src.Remaining(), 0u);
    // At level 1 the bone's level lies outside the window 1 to 1.
    src.Push({0.0f, 0.0f, 0.0f, R(50), R(10), R(50), R(50)});
    auto low = db.Create_Monster(1, 6);
    ASSERT_TRUE(low);
    ASSERT_EQ(low->Inventory_Count(), 1);
    EXPECT_EQ(low->Get_All_Inventory_Item().front()->TypeNum(), 0);
}

TEST(MonsterGeneration, NonPlayerCharactersAreNeverDrawnAndADungeonWithoutCandidatesGivesABlank) {
    FixtureDb fx(Content());
    clsBMDB& db = fx.Open();
    ScriptedRandomSource src;
    SetRandomSource(&src);
    // Dungeon 1 holds the rat, the wolf and the hermit: only two candidates.
    for (float r : {0.0f, 0.49f, 0.5f, 0.999f}) {
        const bool wolf = r >= 0.5f;
        src.Push({r, 0.0f, 0.0f, R(100)});
        if (wolf) src.Push({R(1), 0.99f, 0.99f});  // the wolf always carries loot: one blank item
        auto m = db.Create_Monster(1, 1);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->NPC(), 0);
        EXPECT_EQ(m->MonsterName(), wolf ? QStringLiteral("Wolf") : QStringLiteral("Rat")) << r;
        EXPECT_EQ(src.Remaining(), 0u) << r;
    }
    // Only a non-player character, or nothing at all: a blank, no draw.
    for (Int32 dungeon : {3, 4}) {
        const int before = src.Draws();
        auto m = db.Create_Monster(5, dungeon);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->MonsterNum(), -2) << dungeon;
        EXPECT_EQ(m->MonsterName(), QString());
        EXPECT_EQ(m->Inventory_Count(), 0);
        EXPECT_EQ(src.Draws(), before);
        EXPECT_EQ(DataStorePeek(db).rsMonsters.Filter(), QString());
    }
}

TEST(MonsterGeneration, MadeByNumberANonPlayerCharacterKeepsItsFlagAndTalk) {
    FixtureDb fx(Content());
    clsBMDB& db = fx.Open();
    ScriptedRandomSource src{0.0f, 0.0f, 0.0f, 0.0f};
    SetRandomSource(&src);
    auto hermit = db.Monster_Get(100005, 5);
    ASSERT_TRUE(hermit);
    EXPECT_EQ(hermit->NPC(), -1);
    EXPECT_EQ(hermit->Talk(), QStringLiteral("Leave me be."));
    EXPECT_EQ(hermit->MonsterClass(), 100005);
    EXPECT_EQ(hermit->MonsterNum(), 100005);
    // The wolf of two dungeons is the same wolf by number.
    auto wolf = db.Monster_Get(12, 1);
    ASSERT_TRUE(wolf);
    EXPECT_EQ(wolf->MonsterName(), QStringLiteral("Wolf"));
    EXPECT_EQ(wolf->Exp(), 37);  // Int(30 x 1.25)
    // No such monster: a blank numbered -2 and no draw.
    auto none = db.Monster_Get(999, 5);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->MonsterNum(), -2);
    EXPECT_EQ(src.Remaining(), 0u);
}

TEST(MonsterGeneration, ErrorsAreReportedInABoxAndLeaveNoFilterBehind) {
    FixtureDb fx(Content());
    clsBMDB& db = fx.Open();
    ScriptedBoxes boxes;
    ScriptedRandomSource src;
    SetRandomSource(&src);

    // Level 0 by number divides by zero, before anything is drawn.
    EXPECT_EQ(db.Monster_Get(11, 0), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("11 - Division by zero"));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Brindlemoor"));  // no title of its own

    // The brute's armour of 20000 at level 2 leaves 16 bits. Dungeon 2: the
    // wolf, then the brute.
    src.Push({0.99f});
    EXPECT_EQ(db.Create_Monster(2, 2), nullptr);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error creating Monster, 6 - Overflow"));
    // A monster of another dungeon is still found by number.
    EXPECT_EQ(DataStorePeek(db).rsMonsters.Filter(), QString());
    src.Push({0.0f, 0.0f});
    auto hermit = db.Monster_Get(100005, 1);
    ASSERT_TRUE(hermit);
    EXPECT_EQ(hermit->MonsterName(), QStringLiteral("Hermit"));
}

TEST(MonsterGeneration, AMissingLootChanceMattersOnlyWhenLootIsDue) {
    // The looter's magic chance is no number: only a monster that gets loot
    // reads it. Draws: row, gold, hit points, the loot roll, then the band.
    struct Case {
        const char* what;
        std::vector<float> draws;
        bool made;
    };
    const std::vector<Case> cases = {
        {"no loot: the monster is made", {0.0f, 0.0f, 0.0f, R(10)}, true},
        {"loot due: the error box", {0.0f, 0.0f, 0.0f, R(1), R(1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto content = Content({{41, "Looter"}});
        content[QStringLiteral("Monster_Dungeon")] += QStringLiteral("41 7\n");
        FixtureDb fx(content);
        clsBMDB& db = fx.Open();
        db.Conn().Execute(QStringLiteral("UPDATE Monsters SET lootpercent = 'lots' WHERE Monster_Num = 41"));
        DataStorePeek(db).rsMonsters.Requery();
        ScriptedBoxes boxes;
        ScriptedRandomSource src;
        for (float r : c.draws) src.Push(r);
        SetRandomSource(&src);
        auto m = db.Create_Monster(1, 7);
        EXPECT_EQ(m != nullptr, c.made);
        if (m) {
            EXPECT_EQ(m->MonsterNum(), -1);
            EXPECT_EQ(m->Inventory_Count(), 0);
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, QStringLiteral("Error creating Monster, 13 - Type mismatch"));
        }
        EXPECT_EQ(src.Remaining(), 0u);
        SetRandomSource(nullptr);
    }
}

}  // namespace
