/*
 * Checks how clsMonster behaves: its plain fields, the death event raised from the hit-point
 * setter, dropping loot into its room on death, the inventory with its negative numbering and
 * equipment totals, the hate list of characters, and its blow against a character. Small helpers
 * build items and characters with set numbers, and Recorder stands in for the monster's listener.
 * Random draws are fixed through ScriptedRandomSource, which is released again with
 * SetRandomSource(nullptr). Several tests drop their own shared pointer so that the room holds the
 * last reference, which shows that a monster removed during its own event stays alive until that
 * event returns.
 */
#include "model/bmerror.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// With the defaults of 0 the item has no number and no category; the monster's inventory gives it
// a number when it is added.
std::shared_ptr<clsItem> NewItem(Int32 number = 0, Int32 cat = 0) {
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(number);
    item->SetCatNum(cat);
    return item;
}

// Max hit points are set to 100, above the starting 50, and the attack tests read the damage as
// the drop from that start.
std::shared_ptr<clsPlayer> NewPlayer(Int32 number, Int16 hp = 50) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerNum(number);
    p->SetHitPointsMax(100);
    p->SetHitpoints(hp);
    return p;
}

// Counts the events and lets a test act inside them.
struct Recorder : IMonsterEvents {
    int deaths = 0;
    int moves = 0;
    // These are the hit points read inside each Death call, and they show that the value was
    // stored before the event fired.
    std::vector<Int32> hpSeen;
    // This pointer is only compared against the dying monster, never dereferenced.
    clsMonster* last = nullptr;
    // The hook runs after the counting, so a test can act inside the event, for example by calling
    // Death() or releasing the monster.
    std::function<void(clsMonster&)> onDeath;
    void Death(clsMonster& m) override {
        ++deaths;
        last = &m;
        hpSeen.push_back(m.Hitpoints());
        if (onDeath) onDeath(m);
    }
    void Move() override { ++moves; }
};

// --- Record ------------------------------------------------------------------

TEST(MonsterRecord, ABlankMonsterStandsForNone) {
    // A MonsterNum of -1 marks the blank that stands for no monster. AC and Damage start at 1
    // while the other numbers start at 0, and AttackedBy answers 0 on an empty hate list.
    clsMonster m;
    EXPECT_EQ(m.MonsterNum(), -1);
    EXPECT_EQ(m.AC(), 1);
    EXPECT_EQ(m.Damage(), 1);
    EXPECT_EQ(m.Hitpoints(), 0);
    EXPECT_EQ(m.Level(), 0);
    EXPECT_EQ(m.Inventory_Count(), 0);
    EXPECT_EQ(m.HateListCount(), 0);
    EXPECT_EQ(m.MonsterClass(), 0);
    EXPECT_EQ(m.MonsterVar(), 0);
    EXPECT_EQ(m.MonsterName(), QString());
    EXPECT_EQ(m.Room(), nullptr);
    EXPECT_TRUE(m.Get_All_Inventory_Item().empty());
    EXPECT_EQ(m.AttackedBy(50), 0);
}

// This pairs a name with an Int16 getter and setter so that one loop can check every setter at
// both ends of its range.
struct Field16 {
    const char* name;
    std::function<Int16(const clsMonster&)> get;
    std::function<void(clsMonster&, Int16)> set;
};
struct Field32 {
    const char* name;
    std::function<Int32(const clsMonster&)> get;
    std::function<void(clsMonster&, Int32)> set;
};

// Hitpoints is left out of both tables because its setter raises the death event; that case is
// tested on its own.
TEST(MonsterRecord, EveryPlainSetterStoresItsValueUnchanged) {
    const std::vector<Field16> f16 = {
        {"Mana", &clsMonster::Mana, &clsMonster::SetMana},
        {"ManaMax", &clsMonster::ManaMax, &clsMonster::SetManaMax},
        {"AC", &clsMonster::AC, &clsMonster::SetAC},
        {"Level", &clsMonster::Level, &clsMonster::SetLevel},
        {"Attack", &clsMonster::Attack, &clsMonster::SetAttack},
        {"HP_Regen", &clsMonster::HP_Regen, &clsMonster::SetHP_Regen},
        {"Mana_Regen", &clsMonster::Mana_Regen, &clsMonster::SetMana_Regen},
        {"Attack_Speed", &clsMonster::Attack_Speed, &clsMonster::SetAttack_Speed},
        {"Damage", &clsMonster::Damage, &clsMonster::SetDamage},
        {"WeaponDamage", &clsMonster::WeaponDamage, &clsMonster::SetWeaponDamage},
        {"Aggro", &clsMonster::Aggro, &clsMonster::SetAggro},
        {"HateListCount", &clsMonster::HateListCount, &clsMonster::SetHateListCount},
        {"Percent_Effect", &clsMonster::Percent_Effect, &clsMonster::SetPercent_Effect},
        {"Effect", &clsMonster::Effect, &clsMonster::SetEffect},
        {"Amount", &clsMonster::Amount, &clsMonster::SetAmount},
        {"Stun", &clsMonster::Stun, &clsMonster::SetStun},
        {"NPC", &clsMonster::NPC, &clsMonster::SetNPC},
        {"Slow", &clsMonster::Slow, &clsMonster::SetSlow},
        {"Haste_Time", &clsMonster::Haste_Time, &clsMonster::SetHaste_Time},
        {"Haste_Amount", &clsMonster::Haste_Amount, &clsMonster::SetHaste_Amount},
        {"Damage_Shield_Amount", &clsMonster::Damage_Shield_Amount, &clsMonster::SetDamage_Shield_Amount},
        {"Damage_Shield_Length", &clsMonster::Damage_Shield_Length, &clsMonster::SetDamage_Shield_Length},
    };
    const std::vector<Field32> f32 = {
        {"HitPointsMax", &clsMonster::HitPointsMax, &clsMonster::SetHitPointsMax},
        {"Gold", &clsMonster::Gold, &clsMonster::SetGold},
        {"Exp", &clsMonster::Exp, &clsMonster::SetExp},
        {"MonsterNum", &clsMonster::MonsterNum, &clsMonster::SetMonsterNum},
        {"MonsterClass", &clsMonster::MonsterClass, &clsMonster::SetMonsterClass},
        {"MonsterVar", &clsMonster::MonsterVar, &clsMonster::SetMonsterVar},
    };
    // Each value is set on a fresh monster so that one field's setter cannot mask another's, and
    // the range ends catch any clamping or truncation.
    for (const auto& f : f16)
        for (Int16 v : {Int16(-32768), Int16(-1), Int16(0), Int16(32767)}) {
            clsMonster m;
            f.set(m, v);
            EXPECT_EQ(f.get(m), v) << f.name;
        }
    for (const auto& f : f32)
        for (Int32 v : {INT32_MIN, -1, 0, INT32_MAX}) {
            clsMonster m;
            f.set(m, v);
            EXPECT_EQ(f.get(m), v) << f.name;
        }
    clsMonster m;
    m.SetMonsterName(QStringLiteral("Cave Rat"));
    m.SetMonsterDesc(QStringLiteral("A rat."));
    m.SetTalk(QStringLiteral("Squeak"));
    m.SetEffect_Msg(QStringLiteral("bites"));
    EXPECT_EQ(m.MonsterName(), QStringLiteral("Cave Rat"));
    EXPECT_EQ(m.MonsterDesc(), QStringLiteral("A rat."));
    EXPECT_EQ(m.Talk(), QStringLiteral("Squeak"));
    EXPECT_EQ(m.Effect_Msg(), QStringLiteral("bites"));
}

TEST(MonsterDeathEvent, RaisedInsideTheHitPointSetterOnEveryStoreOfZeroOrBelow) {
    struct Case {
        Int32 hp;
        int deathsAfter;
    };
    // A sequence on one monster: alive, dying, still dying, alive again.
    const std::vector<Case> cases = {{5, 0}, {1, 0}, {0, 1}, {-4, 2}, {3, 2}, {-1, 3}};
    auto m = std::make_shared<clsMonster>();
    Recorder rec;
    m->SetListener(&rec);
    // Every store of 0 or less counts, not only the step down from alive: -4 after 0 is a second
    // death, and -1 after 3 a third.
    for (const Case& c : cases) {
        m->SetHitpoints(c.hp);
        EXPECT_EQ(rec.deaths, c.deathsAfter) << "hp " << c.hp;
        EXPECT_EQ(m->Hitpoints(), c.hp);
    }
    EXPECT_EQ(rec.last, m.get());
    // The value is stored before the handler runs.
    EXPECT_EQ(rec.hpSeen, (std::vector<Int32>{0, -4, -1}));
}

TEST(MonsterDeathEvent, AMonsterTakenOutOfItsRoomByItsOwnHandlerLivesUntilTheHandlerReturns) {
    auto room = std::make_shared<clsRoom>();
    auto orc = std::make_shared<clsMonster>();
    orc->SetMonsterName(QStringLiteral("Orc"));
    orc->SetExp(25);
    orc->SetGold(7);
    room->Monster_Add(orc);
    orc->SetRoom(room);
    // The weak_ptr watches the orc's lifetime without keeping it alive, and the raw pointer lets
    // the test call the orc after its own shared pointer is dropped.
    std::weak_ptr<clsMonster> watch = orc;
    clsMonster* raw = orc.get();
    orc.reset();  // the room holds the only reference now

    Recorder rec;
    Int32 exp = 0;
    QString nameAfter;
    bool aliveInside = false;
    // Inside the event the handler calls Death(), which moves the gold into the room and takes the
    // orc out of it, so the room's reference goes while SetHitpoints is still running on the orc.
    rec.onDeath = [&](clsMonster& m) {
        exp = m.Death();
        aliveInside = !watch.expired();
        nameAfter = m.MonsterName();  // still readable after leaving the room
    };
    raw->SetListener(&rec);
    raw->SetHitpoints(-3);
    EXPECT_EQ(rec.deaths, 1);
    EXPECT_EQ(exp, 25);
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(nameAfter, QStringLiteral("Orc"));
    // After the handler the room holds no monsters and 0 + 7 gold, and the orc's last reference is
    // gone.
    EXPECT_EQ(room->MonsterCount(), 0);
    EXPECT_EQ(room->Gold(), 7);
    EXPECT_TRUE(watch.expired());  // and freed once it has
}

// --- Death ---------------------------------------------------------------------

TEST(MonsterDeath, LeavesGoldAndItemsRenumberedInTheRoomAndLeavesIt) {
    auto room = std::make_shared<clsRoom>();
    room->SetGold(12);
    auto onFloor = NewItem();
    room->Item_Add(onFloor);  // -2 already lies there
    auto bystander = std::make_shared<clsMonster>();
    room->Monster_Add(bystander);
    auto m = std::make_shared<clsMonster>();
    room->Monster_Add(m);
    m->SetRoom(room);
    m->SetGold(30);
    m->SetExp(140);
    // In the monster's own inventory these items take -2 and -3; on death the room renumbers them
    // below the -2 already on its floor, to -3 and -4.
    auto a = NewItem(), b = NewItem();
    m->Add_Inventory_Item(a);
    m->Add_Inventory_Item(b);

    // Death returns the experience, 140, and puts the monster's gold on the floor, so 12 + 30 =
    // 42.
    EXPECT_EQ(m->Death(), 140);
    EXPECT_EQ(room->Gold(), 42);
    EXPECT_EQ(m->Gold(), 30);  // not cleared
    EXPECT_EQ(room->ItemCount(), 3);
    EXPECT_EQ(a->ItemNum(), -3);
    EXPECT_EQ(b->ItemNum(), -4);
    EXPECT_EQ(room->Get_Item(-3), a);
    EXPECT_EQ(room->Get_Item(-4), b);
    EXPECT_EQ(m->Inventory_Count(), 2);  // still listed: the monster is discarded anyway
    EXPECT_EQ(room->MonsterCount(), 1);
    EXPECT_EQ(room->Monster_Get_Index(1), bystander);
}

TEST(MonsterDeath, OnlyThisMonsterLeavesAndAnUnplacedMonsterOnlyReturnsItsExperience) {
    auto room = std::make_shared<clsRoom>();
    auto other = std::make_shared<clsMonster>();
    room->Monster_Add(other);  // -2
    auto stray = std::make_shared<clsMonster>();
    stray->SetMonsterNum(-2);  // never added, but shares the number
    stray->SetRoom(room);
    stray->SetGold(5);
    // A monster the room does not hold returns 0 experience, yet its gold still lands in the room
    // as 0 + 5, and the room's own monster -2 stays.
    EXPECT_EQ(stray->Death(), 0);
    EXPECT_EQ(room->MonsterCount(), 1);
    EXPECT_EQ(room->Gold(), 5);

    // With no room at all, Death only returns the experience, 9.
    clsMonster homeless;
    homeless.SetExp(9);
    homeless.SetGold(3);
    homeless.Add_Inventory_Item(NewItem());
    EXPECT_EQ(homeless.Death(), 9);
}

TEST(MonsterDeath, AFloorGoldOverflowMovesNothing) {
    auto room = std::make_shared<clsRoom>();
    room->SetGold(INT32_MAX);
    auto m = std::make_shared<clsMonster>();
    room->Monster_Add(m);
    m->SetRoom(room);
    m->SetGold(1);
    m->Add_Inventory_Item(NewItem());
    // INT32_MAX + 1 would overflow the floor gold, so Death throws before it moves anything: the
    // gold, the items and the monster all stay where they were.
    EXPECT_THROW(m->Death(), BMError);
    EXPECT_EQ(room->Gold(), INT32_MAX);
    EXPECT_EQ(room->ItemCount(), 0);
    EXPECT_EQ(room->MonsterCount(), 1);
}

// --- Inventory -----------------------------------------------------------------

TEST(MonsterInventory, HoldsAtMostTwentyItemsNumberedDownFromMinusTwo) {
    clsMonster m;
    for (int i = 0; i < 20; ++i) {
        auto item = NewItem(100 + i);
        // The items are numbered -2, -3 and so on down to -21; the twenty-first add returns false.
        ASSERT_TRUE(m.Add_Inventory_Item(item));
        EXPECT_EQ(item->ItemNum(), -2 - i);
    }
    EXPECT_EQ(m.Inventory_Count(), 20);
    auto extra = NewItem(77);
    EXPECT_FALSE(m.Add_Inventory_Item(extra));
    EXPECT_EQ(extra->ItemNum(), 77);  // untouched, unnumbered
    EXPECT_EQ(m.Inventory_Count(), 20);

    // Removing -5 leaves a gap that is never filled again: the next add takes -22, one below the
    // lowest number given so far, and goes to the end of the list.
    auto out = m.Remove_Inventory_Item(-5);
    EXPECT_EQ(out->ItemNum(), -5);
    EXPECT_EQ(m.Inventory_Count(), 19);
    EXPECT_TRUE(m.Add_Inventory_Item(extra));
    EXPECT_EQ(extra->ItemNum(), -22);  // below every number given before
    EXPECT_EQ(m.Find_Inventory_Item(-22), extra);
    EXPECT_EQ(m.Get_All_Inventory_Item().back(), extra);
}

TEST(MonsterInventory, RemovingAllStartsAgainAtMinusTwoAndAMissIsABlank) {
    clsMonster m;
    m.Add_Inventory_Item(NewItem());
    m.Add_Inventory_Item(NewItem());
    // A miss on remove or find returns a blank item with ItemNum -1 rather than null, and removes
    // nothing.
    EXPECT_EQ(m.Remove_Inventory_Item(-9)->ItemNum(), -1);
    EXPECT_EQ(m.Find_Inventory_Item(-9)->ItemNum(), -1);
    EXPECT_EQ(m.Inventory_Count(), 2);
    m.Remove_Inventory_Item(-2);
    m.Remove_Inventory_Item(-3);
    EXPECT_EQ(m.Inventory_Count(), 0);
    auto next = NewItem();
    m.Add_Inventory_Item(next);
    // Once the list is empty, the numbering starts again at -2.
    EXPECT_EQ(next->ItemNum(), -2);
}

TEST(MonsterInventory, EquippingSetsWeaponDamageAndTheBonusTotalOneItemPerCategory) {
    auto m = std::make_shared<clsMonster>();
    // Level 50 feeds the mana bonus drawn from intelligence, worked out in the comment below.
    m->SetLevel(50);
    auto sword = NewItem(0, 1);
    sword->SetBaseM(9);
    sword->Bonuses()->SetDamage(3);
    sword->Bonuses()->SetIntel(10);  // mana 10 + 50/100 x 10 x 2 = 20
    sword->Bonuses()->SetCon(-4);    // a negative constitution is never applied
    auto axe = NewItem(0, 1);
    auto helm = NewItem(0, 3);
    helm->Bonuses()->SetAC(2);
    helm->Bonuses()->SetCon(5);
    for (const auto& i : {sword, axe, helm}) m->Add_Inventory_Item(i);

    // Only one item per category can be worn: the axe shares category 1 with the sword, so it is
    // refused while the sword is equipped.
    EXPECT_TRUE(m->Equip_Item(sword->ItemNum()));
    EXPECT_FALSE(m->Equip_Item(sword->ItemNum()));  // already equipped
    EXPECT_FALSE(m->Equip_Item(axe->ItemNum()));    // a second weapon
    EXPECT_FALSE(m->Equip_Item(-99));
    EXPECT_TRUE(m->Equip_Item(helm->ItemNum()));
    // WeaponDamage takes the sword's BaseM of 9, and Equiped stores -1 for true.
    EXPECT_EQ(m->WeaponDamage(), 9);
    EXPECT_EQ(sword->Equiped(), -1);
    EXPECT_EQ(m->Bonuses().Damage(), 3);
    EXPECT_EQ(m->Bonuses().Intel(), 10);
    EXPECT_EQ(m->Bonuses().Mana(), 20);
    // Con is 5 from the helm alone because the sword's -4 is skipped, and HP comes out at the same
    // 5.
    EXPECT_EQ(m->Bonuses().Con(), 5);
    EXPECT_EQ(m->Bonuses().HP(), 5);
    EXPECT_EQ(m->Bonuses().AC(), 2);

    // Unequipping clears WeaponDamage and takes the sword's Mana and Damage back out of the
    // totals; a second unequip returns false.
    EXPECT_TRUE(m->UnEquip_Item(sword->ItemNum()));
    EXPECT_FALSE(m->UnEquip_Item(sword->ItemNum()));
    EXPECT_EQ(m->WeaponDamage(), 0);
    EXPECT_EQ(sword->Equiped(), 0);
    EXPECT_EQ(m->Bonuses().Mana(), 0);
    EXPECT_EQ(m->Bonuses().Damage(), 0);

    // Taking an equipped item out unequips it first.
    auto taken = m->Remove_Inventory_Item(helm->ItemNum());
    EXPECT_EQ(taken->Equiped(), 0);
    EXPECT_EQ(m->Bonuses().AC(), 0);
    EXPECT_EQ(m->Bonuses().HP(), 0);

    // An item that arrives equipped counts at once.
    auto ring = NewItem(0, 6);
    ring->SetEquiped(-1);
    ring->Bonuses()->SetStr(4);
    m->Add_Inventory_Item(ring);
    EXPECT_EQ(m->Bonuses().Str(), 4);
}

// --- Hate list -----------------------------------------------------------------

TEST(MonsterHateList, ListsEachPlayerNumberOnceFindsTheFirstAndAnswersAMissWithABlank) {
    clsMonster m;
    EXPECT_EQ(m.Find_HateList(3)->PlayerNum(), -1);  // empty list
    auto hero = NewPlayer(3), impostor = NewPlayer(3), other = NewPlayer(8);
    m.Add_HateList(hero);
    // Setting the count by hand to 7 shows that each add recounts the list rather than adding one.
    m.SetHateListCount(7);
    m.Add_HateList(impostor);  // the same number is already listed: only recounts
    EXPECT_EQ(m.HateListCount(), 1);
    m.Add_HateList(other);
    EXPECT_EQ(m.HateListCount(), 2);
    EXPECT_EQ(m.Find_HateList(3), hero);
    EXPECT_EQ(m.Find_HateList(8), other);
    EXPECT_EQ(m.Find_HateList(4)->PlayerNum(), -1);

    m.Remove_HateList(3);
    EXPECT_EQ(m.HateListCount(), 1);
    EXPECT_EQ(m.Find_HateList(3)->PlayerNum(), -1);
    // Removing a number that is not on the list changes nothing.
    m.Remove_HateList(99);
    EXPECT_EQ(m.HateListCount(), 1);

    // The list does not keep a character alive; a released one is not found
    // and its number can be listed again.
    other.reset();
    // A released character is treated as absent, so the finder returns the blank with PlayerNum
    // -1.
    EXPECT_EQ(m.Find_HateList(8)->PlayerNum(), -1);
    auto again = NewPlayer(8);
    m.Add_HateList(again);
    EXPECT_EQ(m.Find_HateList(8), again);
    EXPECT_EQ(m.HateListCount(), 1);
}

// --- Attack_Player ---------------------------------------------------------------

// r for a roll of 1..100 that comes out as `roll`.
float RollOf(int roll) { return (static_cast<float>(roll) - 0.5f) / 100.0f; }

TEST(MonsterAttack, TheBlowHitsOnlyWhenTheRollIsBelowTheChance) {
    struct Case {
        Int16 attack;
        Int16 adjAc;
        Int32 playerAc;
        int roll;
        bool hits;
    };
    // The chances in the comments fit attack x 50 / armour rounded half to even, for example 10 x
    // 50 / 10 = 50 and 125 x 50 / 100 = 62.5, which rounds to 62; the blow lands only when the
    // roll is below that chance.
    const std::vector<Case> cases = {
        {10, 10, 1, 49, true},    // chance 50
        {10, 10, 1, 50, false},
        {10, -1, 10, 49, true},   // -1: the character's own armour
        {10, -1, 10, 50, false},
        {125, 100, 1, 62, false}, // 62.5 rounds to 62
        {127, 100, 1, 63, true},  // 63.5 rounds to 64
        {1, 50, 1, 1, false},     // chance 1 never hits
        {300, 1, 1, 100, true},   // chance above 100 always hits
        {10, -5, 1, 1, false},    // negative armour: chance below 0
        {1, 0, 1, 100, true},     // armour 0 turns nothing aside
        {0, 0, 1, 1, false},      // but an attack of 0 still misses
    };
    for (const Case& c : cases) {
        auto hero = NewPlayer(1, 50);
        hero->SetAC(c.playerAc);
        auto m = std::make_shared<clsMonster>();
        m->SetAttack(c.attack);
        m->SetDamage(10);
        ScriptedRandomSource src{RollOf(c.roll), 0.55f};  // raw 5 on a hit
        SetRandomSource(&src);
        const Int16 dealt = m->Attack_Player(hero, c.adjAc);
        const std::string at = "attack " + std::to_string(c.attack) + " ac " + std::to_string(c.adjAc) +
                               " roll " + std::to_string(c.roll);
        EXPECT_EQ(dealt, c.hits ? 5 : 0) << at;
        EXPECT_EQ(hero->Hitpoints(), c.hits ? 45 : 50) << at;
        EXPECT_EQ(src.Draws(), c.hits ? 2 : 1) << at;  // a miss draws once
        // Resetting the source after each case keeps the scripted draws from leaking into later
        // cases or tests.
        SetRandomSource(nullptr);
    }
}

TEST(MonsterAttack, IronSkinReducesTheBlowAndTheAbsorbPoolTakesItFirst) {
    struct Case {
        Int16 damage;
        float r;
        int64_t ironSkin;
        Int32 absorb;
        Int16 dealt;
        Int32 absorbAfter;
        Int16 hpAfter;
    };
    // The raw blow fits the whole part of r x Damage, with 0.9 x 6 = 5.4 giving 5. Iron skin fits
    // a factor of 1 - iron skin / 250: 25 gives 5 x 0.9 = 4.5, which rounds to 4, and 150 gives 5
    // x 0.4 = 2.
    const std::vector<Case> cases = {
        {6, 0.9f, 0, 0, 5, 0, 45},     // raw 5
        {6, 0.9f, 25, 0, 4, 0, 46},    // 4.5 rounds to even
        {6, 0.9f, 150, 0, 2, 0, 48},   // 5 x 0.4
        {6, 0.9f, 0, 3, 5, 0, 48},     // the pool takes 3, the hit points 2
        {6, 0.9f, 0, 10, 5, 5, 50},    // the pool takes it all
        {6, 0.9f, 0, 5, 5, 0, 50},     // exactly emptied
        {6, 0.9f, 0, -2, 5, -2, 45},   // a pool below 0 is no pool
        {6, 0.1f, 0, 0, 0, 0, 50},     // raw 0: a hit that deals nothing
    };
    for (const Case& c : cases) {
        auto hero = NewPlayer(1, 50);
        hero->SetIronSkin(c.ironSkin);
        hero->SetDamage_Absorb(c.absorb);
        auto m = std::make_shared<clsMonster>();
        m->SetAttack(1000);
        m->SetDamage(c.damage);
        ScriptedRandomSource src{0.0f, c.r};
        SetRandomSource(&src);
        // The value returned is the blow before the pool takes its share, so it stays 5 even when
        // the pool absorbs all of it.
        EXPECT_EQ(m->Attack_Player(hero, 1), c.dealt) << "iron skin " << c.ironSkin << " absorb " << c.absorb;
        EXPECT_EQ(hero->Damage_Absorb(), c.absorbAfter) << "absorb " << c.absorb;
        EXPECT_EQ(hero->Hitpoints(), c.hpAfter) << "absorb " << c.absorb;
        SetRandomSource(nullptr);
    }
}

TEST(MonsterAttack, TheCharactersDeathRunsInsideTheBlowAndTheMonsterOutlivesItsRemoval) {
    auto room = std::make_shared<clsRoom>();
    auto m = std::make_shared<clsMonster>();
    room->Monster_Add(m);
    m->SetRoom(room);
    m->SetAttack(1000);
    m->SetDamage(20);
    std::weak_ptr<clsMonster> watch = m;
    clsMonster* raw = m.get();
    // Dropping the test's reference leaves the room holding the attacker's last one.
    m.reset();

    auto hero = NewPlayer(1, 3);
    hero->SetDamage_Absorb(2);
    struct DeathHandler : IPlayerEvents {
        std::shared_ptr<clsRoom> room;
        std::shared_ptr<clsPlayer> hero;
        std::weak_ptr<clsMonster> attacker;
        int deaths = 0;
        Int16 hpSeen = 0;
        bool attackerAlive = false;
        void Death() override {
            ++deaths;
            hpSeen = hero->Hitpoints();
            // Removing -2 drops the last reference to the attacker while Attack_Player is still
            // running on it.
            room->Monster_Remove(-2);  // as the character's death clears the room
            attackerAlive = !attacker.expired();
            // Restoring the hit points inside the handler shows that the blow stored 3 - 8 = -5
            // before the event and writes nothing after it.
            hero->SetHitpoints(100);
        }
    } handler;
    handler.room = room;
    handler.hero = hero;
    handler.attacker = watch;
    hero->SetListener(&handler);

    ScriptedRandomSource src{0.0f, 0.5f};  // raw 10: the pool takes 2, 8 reach 3 hit points
    SetRandomSource(&src);
    EXPECT_EQ(raw->Attack_Player(hero, 1), 10);
    EXPECT_EQ(handler.deaths, 1);
    EXPECT_EQ(handler.hpSeen, -5);
    EXPECT_EQ(hero->Hitpoints(), 100);
    EXPECT_EQ(hero->Damage_Absorb(), 0);
    EXPECT_TRUE(handler.attackerAlive);
    // The attacker expires only now, after the blow has returned.
    EXPECT_TRUE(watch.expired());
    // Detaching leaves the character no pointer to the handler, a local of this test.
    hero->SetListener(nullptr);
}

}  // namespace
