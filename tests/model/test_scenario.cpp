// A two-room map played through: enter, fight to the monster's death, the
// loot on the floor, the character's own death and the wake in the village.
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

struct Listener : IPlayerEvents, IMonsterEvents {
    std::shared_ptr<clsPlayer> player;
    std::shared_ptr<clsRoom> outside;
    int moves = 0, playerDeaths = 0, monsterDeaths = 0;
    Int32 expFromKill = 0;
    void Move() override { ++moves; }
    void Death() override {
        ++playerDeaths;
        player->Killed(outside);
    }
    void Death(clsMonster& m) override {
        ++monsterDeaths;
        expFromKill = m.Death();  // its gold and items fall into the room
    }
};

std::shared_ptr<clsItem> Item(Int32 type, const char* name) {
    auto i = std::make_shared<clsItem>();
    i->SetTypeNum(type);
    i->SetLongName(QString::fromLatin1(name));
    i->SetPrefixNum(1);
    i->SetSuffixNum(1);
    return i;
}

TEST(TwoRoomMap, EnterFightLootDieAndWakeInTheVillage) {
    auto outside = std::make_shared<clsRoom>();
    auto village = std::make_shared<clsRoom>();
    outside->SetRoomNum(0);
    village->SetRoomNum(1);
    ASSERT_TRUE(outside->Exits()->Add(QStringLiteral("Enter"), village));
    ASSERT_TRUE(village->Exits()->Add(QStringLiteral("North"), outside));

    auto hero = std::make_shared<clsPlayer>();
    hero->SetPlayerNum(1);
    hero->SetLevel(5);
    hero->SetStren(15);
    hero->SetIntel(12);
    hero->SetDex(14);
    hero->SetCon(15);
    hero->SetWeaponDamage(20);
    hero->Refresh_Stats();
    hero->SetHitpoints(hero->AdjHPMax());
    hero->SetGold(40);
    Listener ev;
    ev.player = hero;
    ev.outside = outside;
    hero->SetListener(&ev);
    hero->SetRoom(outside);

    hero->Move(QStringLiteral("Enter"));
    ASSERT_EQ(hero->Room(), village);
    EXPECT_EQ(ev.moves, 1);

    // A rat with two items and some gold stands in the village.
    auto rat = std::make_shared<clsMonster>();
    rat->SetLevel(1);
    rat->SetAC(1);
    rat->SetHitPointsMax(30);
    rat->SetHitpoints(30);
    rat->SetGold(17);
    rat->SetExp(55);
    rat->SetListener(&ev);
    ASSERT_TRUE(rat->Add_Inventory_Item(Item(7, "Rat Tail")));
    ASSERT_TRUE(rat->Add_Inventory_Item(Item(8, "Rusty Key")));
    village->Item_Add(Item(9, "Pebble"));  // the floor already holds a local -2
    village->Monster_Add(rat);
    rat->SetRoom(village);
    hero->SetMonster(rat);

    // Every blow lands (a roll of 1) and does its most (the damage draw) until the rat is dead.
    ScriptedRandomSource src;
    SetRandomSource(&src);
    int blows = 0;
    while (ev.monsterDeaths == 0 && blows < 50) {
        src.Push({0.0f, 0.999f});
        hero->Attack_Monster(rat, -1, -1);
        ++blows;
    }
    ASSERT_EQ(ev.monsterDeaths, 1) << "the rat never died";
    EXPECT_EQ(ev.expFromKill, 55);
    EXPECT_EQ(src.Remaining(), 0u);  // two draws per blow, none more
    EXPECT_EQ(village->MonsterCount(), 0);
    EXPECT_EQ(village->Gold(), 17);
    const auto floor = village->Item_Get_All();
    ASSERT_EQ(floor.size(), 3u);
    EXPECT_EQ(floor[0]->ItemNum(), -2);
    EXPECT_EQ(floor[1]->ItemNum(), -3);  // the loot takes the room's next local numbers
    EXPECT_EQ(floor[2]->ItemNum(), -4);
    EXPECT_EQ(floor[1]->LongName(), QStringLiteral("Rat Tail"));
    EXPECT_EQ(village->Get_Item(-4)->LongName(), QStringLiteral("Rusty Key"));

    // The character dies in the village and wakes there after passing through "Enter".
    hero->SetHitpoints(-1);
    EXPECT_EQ(ev.playerDeaths, 1);
    EXPECT_EQ(hero->Room(), village);
    EXPECT_EQ(village->Gold(), 57);  // its own gold joined the rat's on the floor
    EXPECT_EQ(hero->Gold(), 0);
    EXPECT_EQ(hero->Hitpoints(), hero->AdjHPMax());
    EXPECT_EQ(hero->Monster()->MonsterNum(), -1);
}

}  // namespace
