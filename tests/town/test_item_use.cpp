/*
 * Tests of the use button on the quick list, each in its own World. A carried item is chosen in
 * lstUseable and cmdUse_Click runs. Afterwards the log lines, the character, the target, the room
 * and the stored rows are checked. The cases cover the refusals, the consumables picked by
 * Use_Effect, unlimited charges, and the quest items that turn into other items or call monsters.
 * Random draws are pushed onto w.random in the order the rules read them, and crashfx checks the
 * stored items when a use is cut short at named steps.
 */
#include "model/globals.h"
#include "support/crash_child.h"
#include "town_env.h"

#include <functional>

namespace {

using namespace townfx;
const QString kInv = QStringLiteral("lstInv");
const QString kUse = QStringLiteral("lstUseable");

// Presses the use button on the quick-list line of the item.
void Use(World& w, Int32 num) {
    // Selects by item data, so num must be on the quick list; the handler then reads that
    // selection.
    w.Select(kUse, num);
    Inventory().cmdUse_Click();
}

// A carried flask reshaped into the consumable of a case.
Int32 Consumable(World& w, int effect, int amount, int charge) {
    // Starts from a Flask, so the item is usable and carried with a stored row, then overwrites
    // its effect code, amount and charge.
    const Int32 num = w.Give(Flask);
    auto item = w.Carried(num);
    item->SetUse_Effect(static_cast<Int16>(effect));
    item->SetUse_Amount(amount);
    item->SetUse_Charge(static_cast<Int16>(charge));
    return num;
}

// Each refusal logs exactly its one line, heals nothing and leaves the stored charge at the
// Flask's 3. A negative charge counts as spent, like 0.
TEST(ItemUse, TheButtonRefusesStunnedCharactersAndSpentOrUnusableItems) {
    struct Case {
        const char* what;
        std::function<void(World&, clsItem&)> setup;
        QString line;
    };
    const Case cases[] = {
        {"stunned", [](World& w, clsItem&) { w.player->SetStun(1); }, "You are too stunned to use that item!"},
        {"not usable", [](World&, clsItem& i) { i.SetUseable(0); }, "You can't use that item."},
        {"out of charges", [](World&, clsItem& i) { i.SetUse_Charge(0); }, "The item putters as it is out of charges."},
        {"negative charges", [](World&, clsItem& i) { i.SetUse_Charge(-2); }, "The item putters as it is out of charges."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh World per case, so a stun or a changed item cannot leak into the next case.
        World w;
        const Int32 num = w.Give(Flask);
        w.player->SetHitpoints(10);
        c.setup(w, *w.Carried(num));
        Use(w, num);
        EXPECT_EQ(w.NewLines(), QStringList{c.line});
        EXPECT_EQ(w.player->Hitpoints(), 10);
        EXPECT_EQ(w.StoredCharge(num), 3);
    }
    World w;
    w.Give(Flask);
    // With nothing chosen, and then with the -1 placeholder chosen, the button logs nothing at
    // all.
    w.controls.SetListIndex(kUse, -1);  // nothing chosen
    Inventory().cmdUse_Click();
    w.controls.Clear(kUse);
    w.controls.AddItem(kUse, QStringLiteral("None"), -1);
    w.controls.SetListIndex(kUse, 0);  // the placeholder
    Inventory().cmdUse_Click();
    EXPECT_TRUE(w.Lines().isEmpty());
}

// One use per case: the amount and charge set on the Flask, the setup of the character, the draws
// pushed, the lines logged, the charge left, and a final check of the character.
TEST(ItemUse, ConsumablesByEffectCode) {
    struct Case {
        const char* what;
        int effect, amount, charge;
        std::function<void(clsPlayer&)> before;
        std::vector<float> draws;
        QStringList lines;
        int chargeAfter;  // -1: the item is gone
        std::function<void(const clsPlayer&)> check;
    };
    // Every spent charge logs this line last, named after the item.
    const QString used = QStringLiteral("Used Flask.");
    // Worked numbers: healing 540 by 50 stops at the maximum of 550. A strength aura of 15 over
    // one of 10, with a Str bonus of 12, leaves 12 - 10 + 15 = 17. An equal or weaker aura is
    // refused, and each accepted aura lasts 150. A drink at 90 + 10 reaches the limit of 100 and
    // ends with 120 hitpoints and 20 mana, while 91 + 10 is refused. Code 8 with amount 10 and a
    // draw of 0.5 gives 6 energy. An unknown code logs Effect Bombed! and keeps its charge.
    const Case cases[] = {
        {"heal", 1, 50, 3, [](clsPlayer& p) { p.SetHitpoints(100); }, {}, {used}, 2,
         [](const clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 150); }},
        {"heal up to the maximum", 1, 50, 3, [](clsPlayer& p) { p.SetHitpoints(540); }, {}, {used}, 2,
         [](const clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 550); }},
        {"the last charge", 1, 50, 1, [](clsPlayer& p) { p.SetHitpoints(100); }, {}, {used}, -1,
         [](const clsPlayer& p) { EXPECT_EQ(p.Hitpoints(), 150); }},
        {"strength aura", 2, 10, 3, {}, {}, {used}, 2,
         [](const clsPlayer& p) {
             EXPECT_EQ(p.Str_Aura_Amount(), 10);
             EXPECT_EQ(p.Str_Aura_Time(), 150);
             EXPECT_EQ(p.Bonuses()->Str(), 10);
         }},
        {"a stronger aura replaces a weaker one", 2, 15, 3,
         [](clsPlayer& p) {
             p.SetStr_Aura_Amount(10);
             p.SetStr_Aura_Time(20);
             p.Bonuses()->SetStr(12);  // 10 of the aura, 2 of equipment
         },
         {}, {used}, 2,
         [](const clsPlayer& p) {
             EXPECT_EQ(p.Str_Aura_Amount(), 15);
             EXPECT_EQ(p.Str_Aura_Time(), 150);
             EXPECT_EQ(p.Bonuses()->Str(), 17);
         }},
        {"an equal aura is refused", 2, 10, 3,
         [](clsPlayer& p) {
             p.SetStr_Aura_Amount(10);
             p.Bonuses()->SetStr(10);
         },
         {}, {"You already feel strong."}, 3, [](const clsPlayer& p) { EXPECT_EQ(p.Bonuses()->Str(), 10); }},
        {"intelligence aura", 3, 4, 3, [](clsPlayer& p) { p.SetInt_Aura_Amount(5); }, {}, {"Your Mind is clear already."}, 3,
         [](const clsPlayer& p) { EXPECT_EQ(p.Bonuses()->Intel(), 0); }},
        {"dexterity aura", 4, 6, 3, {}, {}, {used}, 2,
         [](const clsPlayer& p) {
             EXPECT_EQ(p.Bonuses()->Dex(), 6);
             EXPECT_EQ(p.Dex_Aura_Time(), 150);
         }},
        {"wisdom aura refused", 5, 6, 3, [](clsPlayer& p) { p.SetWis_Aura_Amount(9); }, {}, {"You already feel Wise."}, 3,
         [](const clsPlayer& p) { EXPECT_EQ(p.Bonuses()->Wis(), 0); }},
        {"wisdom aura", 5, 6, 3, {}, {}, {used}, 2,
         [](const clsPlayer& p) {
             EXPECT_EQ(p.Bonuses()->Wis(), 6);
             EXPECT_EQ(p.Wis_Aura_Time(), 150);
         }},
        {"mana", 6, 30, 3, {}, {}, {used}, 2, [](const clsPlayer& p) { EXPECT_EQ(p.Mana(), 30); }},
        {"spell energy", 7, 40, 3, {}, {}, {used}, 2, [](const clsPlayer& p) { EXPECT_EQ(p.Spell_Energy(), 40); }},
        {"random spell energy", 8, 10, 3, {}, {0.5f}, {used}, 2,
         [](const clsPlayer& p) { EXPECT_EQ(p.Spell_Energy(), 6); }},
        {"a drink up to the limit", 9, 10, 3,
         [](clsPlayer& p) {
             p.SetDrunk(90);
             p.SetHitpoints(100);
         },
         {}, {"You wolf down your Flask.", used}, 2,
         [](const clsPlayer& p) {
             EXPECT_EQ(p.Drunk(), 100);
             EXPECT_EQ(p.Hitpoints(), 120);
             EXPECT_EQ(p.Mana(), 20);
         }},
        {"a drink past the limit", 9, 10, 3, [](clsPlayer& p) { p.SetDrunk(91); }, {}, {"Drinking that much would kill you!"}, 3,
         [](const clsPlayer& p) { EXPECT_EQ(p.Drunk(), 91); }},
        {"cure of slowness", 10, 0, 3, [](clsPlayer& p) { p.SetSlow(7); }, {}, {used}, 2,
         [](const clsPlayer& p) { EXPECT_EQ(p.Slow(), 0); }},
        {"an unknown code", 50, 0, 3, {}, {}, {"Effect Bombed!", used}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const Int32 num = Consumable(w, c.effect, c.amount, c.charge);
        if (c.before) c.before(*w.player);
        // Draws are pushed before the use; the check of Remaining at the end makes each case read
        // exactly the draws it lists.
        for (float d : c.draws) w.random.Push(d);
        Use(w, num);
        EXPECT_EQ(w.NewLines(), c.lines);
        // Colour rule: the two drink lines are white, and every other line in these cases is
        // green.
        for (const LogLine& l : w.core.LogLines())
            EXPECT_EQ(l.color, l.text.startsWith(QStringLiteral("You wolf")) || l.text.startsWith(QStringLiteral("Drinking"))
                                 ? inv::White
                                 : inv::Green)
                << l.text.toStdString();
        // Spending the last charge removes the item: its number reads -1, its row is gone, and
        // both lists show Nothing.
        if (c.chargeAfter < 0) {
            EXPECT_EQ(w.Carried(num)->ItemNum(), -1);
            EXPECT_TRUE(w.Rows().empty());
            EXPECT_EQ(w.Texts(kUse), QStringList{"Nothing"});
            EXPECT_EQ(w.Texts(kInv), QStringList{"Nothing"});
        } else {
            EXPECT_EQ(w.Carried(num)->Use_Charge(), c.chargeAfter);
            // A charge spent is stored at once; a refusal stores nothing.
            EXPECT_EQ(w.StoredCharge(num), c.chargeAfter == c.charge ? 3 : c.chargeAfter);
        }
        if (c.check) c.check(*w.player);
        EXPECT_EQ(w.random.Remaining(), 0u);
    }
}

// An Elixir carries the charge 999: three uses heal 10 to 40 and leave the charge at 999.
TEST(ItemUse, UnlimitedChargesAreNeverSpentOrStored) {
    World w;
    const Int32 num = w.Give(Elixir);
    // Behind the record set's back: a rewrite of the row would show.
    w.db.Conn().Execute(QStringLiteral("UPDATE Item SET Use_Charge = 998 WHERE Item_Num = ?"), {num});
    w.player->SetHitpoints(10);
    for (int i = 0; i < 3; ++i) Use(w, num);
    EXPECT_EQ(w.player->Hitpoints(), 40);
    EXPECT_EQ(w.Carried(num)->Use_Charge(), 999);
    // The row was set to 998 directly; it still reads 998, so no use wrote the charge back.
    EXPECT_EQ(w.StoredCharge(num), 998);
}

// Effect 100 shows the room behind one exit picked by a draw and counts the monsters there. It
// logs the use but keeps its single charge.
TEST(ItemUse, PeekLooksThroughARandomExitAndNeverSpends) {
    World w;
    const Int32 num = Consumable(w, 100, 0, 1);
    auto rat = w.Creature(500);
    MapRooms[0]->Monster_Add(rat);
    w.random.Push(0.6f);  // exit 2 of 2: South
    Use(w, num);
    EXPECT_EQ(w.NewLines(), (QStringList{"You peek South and you see:\nRoom 0.",
                                           "You see 1 hazy figure(s) in the room", "Used Flask."}));
    EXPECT_EQ(w.Carried(num)->Use_Charge(), 1);
    // A room without exits refuses and spends nothing.
    w.ClearLog();
    // In the test map room 3 has no exits, and the refusal depends on that.
    w.player->SetRoom(MapRooms[3]);
    Use(w, num);
    EXPECT_EQ(w.NewLines(), QStringList{"There is nowhere to peek from here."});
    EXPECT_EQ(w.Carried(num)->Use_Charge(), 1);
}

// Effect 101 throws a net and 999 zaps. Without a target each is refused with its own line, and
// the net keeps its charges.
TEST(ItemUse, NetAndZapWorkOnTheCurrentTarget) {
    World w;
    const Int32 net = Consumable(w, 101, 0, 3);
    const Int32 zap = Consumable(w, 999, 0, 1);
    w.player->SetHitpoints(3);
    Use(w, net);
    Use(w, zap);
    EXPECT_EQ(w.NewLines(), (QStringList{"You're not fighitng anything to throw the net at.",
                                           "You're not fighitng anything to Zap."}));
    EXPECT_EQ(w.Carried(net)->Use_Charge(), 3);
    // The zap heals to the base maxima even without a target.
    EXPECT_EQ(w.player->Hitpoints(), w.player->HitPointsMax());
    EXPECT_EQ(w.player->Mana(), w.player->ManaMax());

    auto rat = w.Creature(500);
    rat->SetStun(1);
    w.player->SetMonster(rat);
    w.ClearLog();
    Use(w, net);
    Use(w, zap);
    // Worked numbers: the net raises the rat's stun from 1 to 6, and the zap leaves it at 1
    // hitpoint. The net spends one charge and the zap none.
    EXPECT_EQ(rat->Stun(), 6);
    EXPECT_EQ(rat->Hitpoints(), 1);
    EXPECT_EQ(w.Carried(net)->Use_Charge(), 2);
    EXPECT_EQ(w.Carried(zap)->Use_Charge(), 1);
    EXPECT_EQ(w.NewLines(), (QStringList{"Used Flask.", "Used Flask."}));
}

// With all three pages carried, the Book becomes the Completed Book with effect 103 and the pages
// go. With a page missing, or no room in the pack, nothing changes.
TEST(ItemUse, TheBookTakesItsThreePages) {
    struct Case {
        const char* what;
        std::vector<Int32> pages;
        int extra;  // items carried without rows, as a trade brings them
        QStringList lines;
        bool completed;
    };
    const Case cases[] = {
        {"two pages", {Page1, Page3}, 0, {"You're missing a page."}, false},
        {"three pages", {Page3, Page1, Page2}, 0, {"You add the pages to the Book.", "Used Book of Eternals."}, true},
        {"three pages and no room for the book", {Page1, Page2, Page3}, 29, {"Your inventory full."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const Int32 book = w.Give(Book);
        // ASSERT_GT makes sure each page got a positive item number, so no case runs with a page
        // silently missing.
        for (Int32 p : c.pages) ASSERT_GT(w.Give(p), 0);
        // Overload adds items carried without rows; with 29 of them the completed book does not
        // fit.
        w.Overload(c.extra);
        // Rows are taken before the use, so a refusal can be shown to leave them exactly as they
        // were.
        const auto rows = w.Rows();
        Use(w, book);
        EXPECT_EQ(w.NewLines(), c.lines);
        if (c.completed) {
            ASSERT_EQ(w.Rows().size(), 1u);
            EXPECT_EQ(w.Rows()[0].second, FullBook);
            EXPECT_EQ(w.player->Inventory_Count(), 1);
            EXPECT_EQ(w.player->Find_Inventory_Item_Type(FullBook)->Use_Effect(), 103);
            EXPECT_EQ(w.Texts(kUse), QStringList{"Completed Book"});
        } else {
            EXPECT_EQ(w.Rows(), rows);
            EXPECT_EQ(w.Carried(book)->Use_Charge(), 1);
        }
    }
}

// A crash while an item is used up for another leaves the stored items as
// they were: no page is lost without the book, no locker without its page.
TEST(ItemUse, ACrashWhileItemsBecomeOthersLeavesTheStoredItemsAsBefore) {
    struct Case {
        const char* what;
        std::vector<Int32> carried;  // the first is used
        Int32 after;                 // the one item left
    };
    const Case cases[] = {
        {"the book takes its pages", {Book, Page1, Page2, Page3}, FullBook},
        {"the key opens the locker", {Key, Locker}, Page1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        std::vector<Int32> nums;
        for (Int32 type : c.carried) nums.push_back(w.Give(type));
        // The three points name the steps of the change: the old row deleted, the new item stored,
        // the commit. The helper also gets the store's path, the same 1 that Stored is given
        // below, and the use to run.
        crashfx::Expect_Crashes_Keep_Before(w.fx.Path(), 1,
                                            {"Remove_Player_Item.deleted", "Add_Player_Item.stored", "OwnedChange.commit"},
                                            [&] { Use(w, nums[0]); });
        // A use run to the end afterwards must still succeed from the kept store and leave one
        // item of the expected type.
        Use(w, nums[0]);
        const auto stored = crashfx::Stored(w.fx.Path(), 1).items;
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].second, c.after);
    }
}

// Opening the locker removes both the key and the locker and gives Page1 a row. Without a locker,
// or with 29 extra items, nothing changes, while 28 extra items still leave room.
TEST(ItemUse, TheKeyOpensTheLockerOnlyWhenThePageFits) {
    struct Case {
        const char* what;
        bool locker;
        int extra;
        QStringList lines;
        bool opened;
    };
    const Case cases[] = {
        {"no locker", false, 0, {"You have nothing the key will open."}, false},
        {"a locker", true, 0, {"You open the locker and take out an old worn page.", "Used Locker Key."}, true},
        {"a locker and room for the page", true, 28, {"You open the locker and take out an old worn page.", "Used Locker Key."}, true},
        {"a locker and no room for the page", true, 29, {"Your inventory full."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const Int32 key = w.Give(Key);
        if (c.locker) w.Give(Locker);
        w.Overload(c.extra);
        const auto rows = w.Rows();
        Use(w, key);
        EXPECT_EQ(w.NewLines(), c.lines);
        if (c.opened) {
            // After opening, the page's row is the only one left, and both the locker and the key
            // are gone from the character.
            EXPECT_EQ(w.Rows(), (std::vector<std::pair<Int32, Int32>>{{2, Page1}}));
            EXPECT_EQ(w.player->Find_Inventory_Item_Type(Locker)->ItemNum(), -1);
            EXPECT_EQ(w.Carried(key)->ItemNum(), -1);
        } else {
            EXPECT_EQ(w.Rows(), rows);
            EXPECT_EQ(w.Carried(key)->Use_Charge(), 1);
        }
    }
}

// Outside room 3 the Completed Book logs the hint and the use line, yet keeps its charge and the
// dungeon. In room 3 it sets dungeon 9 and is used up.
TEST(ItemUse, ReciteOpensTheNinthDungeonOnlyInTheLastRoom) {
    World w;
    const Int32 book = w.Give(FullBook);
    w.player->SetDUNGEON(3);
    Use(w, book);
    EXPECT_EQ(w.NewLines(),
              (QStringList{"You must recite the book infront of the Monolith of Portals.", "Used Completed Book."}));
    EXPECT_EQ(w.Carried(book)->Use_Charge(), 1);
    EXPECT_EQ(w.player->DUNGEON(), 3);
    w.ClearLog();
    w.player->SetRoom(MapRooms[3]);
    Use(w, book);
    ASSERT_EQ(w.NewLines().size(), 2u);
    EXPECT_TRUE(w.NewLines()[0].endsWith(QStringLiteral("You have opened the passage to Ethreality.")));
    EXPECT_EQ(w.player->DUNGEON(), 9);
    EXPECT_EQ(w.Carried(book)->ItemNum(), -1);
    EXPECT_TRUE(w.Rows().empty());
    // A character already past it keeps its dungeon.
    const Int32 again = w.Give(FullBook);
    // A dungeon above 9 is not lowered.
    w.player->SetDUNGEON(10);
    Use(w, again);
    EXPECT_EQ(w.player->DUNGEON(), 10);
}

// The horn works only in room 3. There, with two draws pushed, it calls a class 999998 monster at
// level 95 that is hostile, stands in the room and hates the character, and the horn is used up.
TEST(ItemUse, TheHornCallsAHostileMistWormInTheLastRoom) {
    World w;
    const Int32 horn = w.Give(Horn);
    Use(w, horn);
    EXPECT_EQ(w.NewLines(), QStringList{"There is not enough mist here for the horn"});
    EXPECT_EQ(MapRooms[1]->MonsterCount(), 0);
    w.ClearLog();
    w.player->SetRoom(MapRooms[3]);
    w.random.Push({0.5f, 0.5f});
    Use(w, horn);
    ASSERT_EQ(w.NewLines().size(), 2u);
    EXPECT_TRUE(w.NewLines()[0].startsWith(
        QStringLiteral("You begin to inhale from the horn. You suck up an enormous ")));
    const auto worm = MapRooms[3]->Monster_Get_Class(999998);
    ASSERT_NE(worm->MonsterNum(), -1);
    EXPECT_EQ(worm->NPC(), 0);
    EXPECT_EQ(worm->Level(), 95);
    EXPECT_EQ(worm->Room(), MapRooms[3]);
    EXPECT_EQ(worm->Find_HateList(1), w.player);
    EXPECT_EQ(w.Texts(QStringLiteral("cmbMonsters")), QStringList{"Mist Worm"});
    EXPECT_EQ(w.Carried(horn)->ItemNum(), -1);
    // No mist answers the horn in the last dungeon.
    const Int32 second = w.Give(Horn);
    // CurrentDungeon is global, so it is set back right after the use and before the checks, and
    // later tests start in dungeon 1 again.
    CurrentDungeon = 10;
    w.ClearLog();
    Use(w, second);
    CurrentDungeon = 1;
    EXPECT_EQ(w.NewLines(), QStringList{"The horn's call dies away in the hot air of Hell; no mist answers it here."});
    EXPECT_EQ(MapRooms[3]->MonsterCount(), 1);
    EXPECT_EQ(w.Carried(second)->Use_Charge(), 1);
}

// Without a Triangle the striker is only swung. With one it rings and logs the use. Only when a
// class 100064 monster is in the room does the Horn fall to the floor. Each time the striker keeps
// its charge of 1.
TEST(ItemUse, TheStrikerRingsTheTriangleAndCracksTheCrystalCase) {
    World w;
    const Int32 striker = w.Give(Striker);
    Use(w, striker);
    EXPECT_EQ(w.NewLines(), QStringList{"You swing the thin little metal bar in the air."});
    w.Give(Triangle);
    w.ClearLog();
    Use(w, striker);
    EXPECT_EQ(w.NewLines(), (QStringList{"You strike the triangle and there is a shrill pitch.", "Used Striker."}));
    EXPECT_EQ(MapRooms[1]->ItemCount(), 0);
    MapRooms[1]->Monster_Add(w.Creature(100064));
    w.ClearLog();
    Use(w, striker);
    EXPECT_EQ(w.NewLines(),
              (QStringList{"You strike the triangle and there is a shrill pitch.",
                           "The shrill noise begins to crack the case! In a moment it shatters leaving behind the horn.",
                           "Used Striker."}));
    const auto floor = MapRooms[1]->Item_Get_All();
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(floor[0]->TypeNum(), Horn);
    EXPECT_EQ(floor[0]->ItemNum(), -2);
    EXPECT_EQ(w.Texts(QStringLiteral("cmbRoomItems")), QStringList{"Horn"});
    EXPECT_EQ(MapRooms[1]->Monster_Get_Class(100064)->MonsterNum(), -2);  // the case stays
    EXPECT_EQ(w.Carried(striker)->Use_Charge(), 1);
}

// Without a class 100085 monster in the room the glasses are logged as used but kept. With one,
// and two draws pushed, a non-NPC class 100086 monster appears with an empty hate list and three
// items, and the glasses are used up.
TEST(ItemUse, TheGlassesRevealDeathInTheMist) {
    World w;
    const Int32 glasses = w.Give(Glasses);
    Use(w, glasses);
    EXPECT_EQ(w.NewLines(), QStringList{"Used Glasses."});
    EXPECT_EQ(w.Carried(glasses)->Use_Charge(), 1);
    MapRooms[1]->Monster_Add(w.Creature(100085));
    w.ClearLog();
    w.random.Push({0.5f, 0.5f});
    Use(w, glasses);
    ASSERT_EQ(w.NewLines().size(), 2u);
    EXPECT_TRUE(w.NewLines()[0].startsWith(
        QStringLiteral("As you wear Nelda's Glasses, you feel momentarily disoriented ")));
    const auto death = MapRooms[1]->Monster_Get_Class(100086);
    ASSERT_NE(death->MonsterNum(), -1);
    EXPECT_EQ(death->NPC(), 0);
    EXPECT_EQ(death->HateListCount(), 0);
    std::vector<Int32> loot;
    for (const auto& i : death->Get_All_Inventory_Item()) loot.push_back(i->TypeNum());
    // The loot is compared in inventory order.
    EXPECT_EQ(loot, (std::vector<Int32>{100293, 100294, 100292}));
    EXPECT_EQ(w.Texts(QStringLiteral("cmbMonsters")), (QStringList{"Whispering Mist", "Death"}));
    EXPECT_EQ(w.Carried(glasses)->ItemNum(), -1);
}

}  // namespace
