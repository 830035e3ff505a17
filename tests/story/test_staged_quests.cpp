// Gygash's recipe and the squig collector, stage by stage, and the three
// bosses that a give builds.
#include "datastore/bmdb.h"
#include "model/ruletables.h"
#include "npc_env.h"

#include <cmath>

using namespace npcfx;

// A row gives Gygash's MonsterVar before the give, the item type handed over and the stage
// expected after. Giving before he has asked (stage 0), giving the wrong item, or giving after
// stage 6 leaves the stage unchanged. Each accepted ingredient calls up a creature carrying the
// next one.
TEST(StagedQuests, GygashTakesHisIngredientsInOrder) {
    struct Transition {
        Int32 stage;
        Int32 type;
        Int32 nextStage;  // the same stage: refused
        const char* called;  // the creature that carries the next ingredient
        Int32 carries;
    };
    const Transition table[] = {
        {0, 100260, 0, nullptr, 0},            {1, 100261, 1, nullptr, 0},
        {1, 100260, 2, "Blue Bucca", 100261},  {2, 100261, 3, "Fire Imp", 100262},
        {3, 100262, 4, "Crocodile", 100263},   {4, 100263, 5, "Demon Scarab", 100264},
        {5, 100264, 6, nullptr, 0},            {6, 100264, 6, nullptr, 0},
    };
    for (const Transition& t : table) {
        SCOPED_TRACE(testing::Message() << t.stage << " " << t.type);
        World w;
        const auto gygash = w.Npc(100058);
        gygash->SetMonsterVar(t.stage);
        const Int32 num = w.Carry(t.type);
        w.Give(num, gygash);
        EXPECT_EQ(gygash->MonsterVar(), t.nextStage);
        // The hero still carries the item exactly when the give was refused.
        EXPECT_EQ(w.Carries(t.type), t.nextStage == t.stage);
        if (t.called) {
            const auto m = w.Find(QString::fromUtf8(t.called));
            ASSERT_TRUE(m);
            EXPECT_NE(m->Room(), nullptr);
            ASSERT_EQ(m->Inventory_Count(), 1);
            EXPECT_EQ(m->Get_All_Inventory_Item()[0]->TypeNum(), t.carries);
        }
        // Only the last ingredient, at stage 5, makes Gygash drop 100253 and 100265 in the hero's
        // room.
        if (t.stage == 5 && t.nextStage == 6) {
            EXPECT_EQ(World::Floor(w.Here()), (std::vector<Int32>{100253, 100265}));
            EXPECT_EQ(w.NewLog().back(), (Logged{"Gygash dropped something.", DropCol}));
        }
    }
}

// The first talk moves Gygash to stage 1 and calls up Green Squigs. The second only repeats the
// request, so a search of all rooms finds exactly one squig.
TEST(StagedQuests, TalkingToGygashAsksForTheSquigsOnce) {
    World w;
    const auto gygash = w.Npc(100058);
    w.Talk(gygash);
    EXPECT_EQ(gygash->MonsterVar(), 1);
    EXPECT_TRUE(w.NewLines().value(1).startsWith(
        QStringLiteral("You inquire about the Book of Eternals. Gygash says, 'Ah yes, I have one of the pages youre "
                       "looking for.")));
    ASSERT_TRUE(w.Find(QStringLiteral("Green Squigs")));
    w.Talk(gygash);
    EXPECT_EQ(w.NewLines().value(1), "'I can't continue without the green squigs, get me some, will you?'");
    int squigs = 0;
    for (const auto& r : MapRooms)
        for (const auto& m : r->Monster_Get_All()) squigs += m->MonsterName() == QStringLiteral("Green Squigs");
    EXPECT_EQ(squigs, 1);
}

// Stage 0 gives the squig without being asked; stage 1 talks first. Either way the give moves the
// collector to stage 2, drops 100256 here and calls up a Trog carrying 100257. The calling-up talk
// leaves the hero's listing unchanged because the squig lands in rooms 2 to 3.
TEST(StagedQuests, TheSquigCollectorPaysWhetherOrNotSheAsked) {
    for (Int32 stage : {0, 1}) {
        SCOPED_TRACE(stage);
        World w;
        const auto collector = w.Npc(100052);
        if (stage == 1) {
            const QStringList listed = w.Listed();
            w.Talk(collector);  // asks for the red squig and calls it up
            EXPECT_EQ(collector->MonsterVar(), 1);
            Int32 room = -1;
            EXPECT_TRUE(w.Find(QStringLiteral("Red Squigs"), &room));
            EXPECT_GE(room, 2);
            EXPECT_LE(room, 3);  // N = 6: rooms 2 to N / 2
            EXPECT_EQ(w.Listed(), listed);
            EXPECT_EQ(w.NewLines(), QStringList{QStringLiteral("Hello.")});
        }
        w.Give(w.Carry(100255), collector);
        EXPECT_EQ(collector->MonsterVar(), 2);
        EXPECT_EQ(World::Floor(w.Here()), std::vector<Int32>{100256});
        const auto trog = w.Find(QStringLiteral("Trog"));
        ASSERT_TRUE(trog);
        EXPECT_EQ(trog->MonsterDesc(), "A Trog.This Trog carries with it a larger locker.");
        EXPECT_EQ(trog->Get_All_Inventory_Item().at(0)->TypeNum(), 100257);
        w.Talk(collector);
        EXPECT_EQ(w.NewLines().value(1), "'Err, thanks for the squig, I still got it', she beams a smile at you.");
    }
}

TEST(BuiltBosses, EveryValueOfTheThreeBosses) {
    // A row holds one boss's expected stats, followed by its amount, effect and percent, and low,
    // the least level of the items it may carry.
    struct Expect {
        Int32 number;
        const char* name;
        Int16 ac, attack, speed, damage, level;
        Int32 hp;
        Int16 amount, effect, percent, low;
    };
    const Expect bosses[] = {
        {999995, "Sleestak, Guardian of the Spring", 6500, 6500, 2, 900, 55, 9000, 900, 6, 15, 1},
        {999996, "The Lich King Hilman", 8000, 10000, 2, 650, 65, 10000, 1200, 101, 75, 10},
        {999997, "Arch Mage Talmok", 15000, 15000, 1, 800, 75, 12000, 1800, 102, 50, 10},
    };
    World w(true);  // the game's items, so the bosses' finds are drawn from them
    for (const Expect& e : bosses) {
        // The scripted draws 0 and 0.9999 are the two ends of the range. Gold is 0 at r = 0 and
        // level * 25 - 1 near 1, so Sleestak at level 55 gets 1374. The item count is at most 1 at
        // the low end and 2 at the high end.
        for (float r : {0.0f, 0.9999f}) {
            SCOPED_TRACE(testing::Message() << e.number << " r=" << r);
            w.random.values = {r, r};  // gold, then the number of items
            const auto boss = story::Build_Boss(e.number);
            ASSERT_TRUE(boss);
            EXPECT_EQ(boss->MonsterName(), e.name);
            EXPECT_EQ(boss->NPC(), 0);
            EXPECT_EQ(boss->Aggro(), 1);
            EXPECT_EQ(boss->AC(), e.ac);
            EXPECT_EQ(boss->Attack(), e.attack);
            EXPECT_EQ(boss->Attack_Speed(), e.speed);
            EXPECT_EQ(boss->Damage(), e.damage);
            EXPECT_EQ(boss->Level(), e.level);
            EXPECT_EQ(boss->Exp(), static_cast<Int32>(std::nearbyint(mdlPublic::Monster_Exp_Base(e.level) * 150)));
            EXPECT_EQ(boss->Gold(), r == 0.0f ? 0 : e.level * 25 - 1);
            EXPECT_EQ(boss->Hitpoints(), e.hp);
            EXPECT_EQ(boss->HitPointsMax(), e.hp);
            EXPECT_EQ(boss->Mana(), 2500);
            EXPECT_EQ(boss->ManaMax(), 2500);
            EXPECT_EQ(boss->Amount(), e.amount);
            EXPECT_EQ(boss->Effect(), e.effect);
            EXPECT_EQ(boss->Percent_Effect(), e.percent);
            EXPECT_EQ(boss->MonsterNum(), e.number);
            EXPECT_EQ(boss->MonsterClass(), e.number);
            EXPECT_FALSE(boss->MonsterDesc().isEmpty());
            EXPECT_FALSE(boss->Effect_Msg().isEmpty());
            const auto items = boss->Get_All_Inventory_Item();
            EXPECT_LE(items.size(), r == 0.0f ? 1u : 2u);
            for (const auto& it : items) {
                EXPECT_GE(it->Level(), e.low);
                EXPECT_LE(it->Level(), e.level);
            }
        }
    }
    // Number 999994 is not one of the built bosses, so nothing is returned for it.
    EXPECT_FALSE(story::Build_Boss(999994));
}

// The well (100006) given 100051 builds Sleestak in room 1, the hero's room, so he is listed. The
// mirror (100028) given 100166 puts Talmok in room 6, away from the listing. In both cases the
// giver stays, and the boss starts with an empty hate list.
TEST(BuiltBosses, TheWellAndTheMirrorBuildTheirBossHereTalmokInTheLastRoom) {
    struct Case {
        Int32 cls;
        Int32 type;
        const char* boss;
        Int32 room;
    };
    const Case cases[] = {
        {100006, 100051, "Sleestak, Guardian of the Spring", 1},
        {100028, 100166, "Arch Mage Talmok", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boss);
        World w;
        const auto npc = w.Npc(c.cls);
        w.Give(w.Carry(c.type), npc);
        Int32 room = -1;
        const auto boss = w.Find(QString::fromUtf8(c.boss), &room);
        ASSERT_TRUE(boss);
        EXPECT_EQ(room, c.room);
        EXPECT_EQ(boss->MonsterClass(), c.cls == 100006 ? 999995 : 999997);
        EXPECT_EQ(w.Listed().contains(QString::fromUtf8(c.boss)), c.room == 1);
        EXPECT_TRUE(w.Listed().contains(npc->MonsterName())) << "stays";
        EXPECT_EQ(boss->HateListCount(), 0);
    }
    // The well builds a boss for every vial it is given.
    World w;
    const auto well = w.Npc(100006);
    w.Give(w.Carry(100051), well);
    w.Give(w.Carry(100051), well);
    EXPECT_EQ(World::Names(w.Here()).count(QStringLiteral("Sleestak, Guardian of the Spring")), 2);
}
