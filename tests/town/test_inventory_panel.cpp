/*
 * Tests of the inventory panel's handlers. Each test builds its own World and either calls
 * Inventory()'s click handlers directly or fires events on the World's core. Results are checked
 * through the fake controls' texts, item data, list indexes and captions, and through the log's
 * lines and colours. Item numbers come from w.Give, and the expected strings are the exact ones
 * the panel must produce. Two tests also follow changes into storage, through Player_Update and
 * Player_Get or through the rows w.Rows() reports.
 */
#include "model/globals.h"
#include "town_env.h"

namespace {

using namespace townfx;
// Control names shared by every test below; they are the keys given to w.Select, w.Texts and the
// controls object.
const QString kInv = QStringLiteral("lstInv");
const QString kUse = QStringLiteral("lstUseable");
const QString kFilter = QStringLiteral("cmbInvFilter");
const QString kInfo = QStringLiteral("txtItemInfo");
const QString kEquip = QStringLiteral("cmdEquip");

// Puts the filter combo on the entry whose item data is code, then runs the filter's click handler
// directly, so both lists are refilled for that category before the checks.
void ChooseFilter(World& w, Int32 code) {
    w.Select(kFilter, code);
    Inventory().cmbInvFilter_Click();
}

// A fresh World carries nothing. The combo lists the categories sorted by name, with 999 for All
// Items and 998 for Useable beside the category numbers. The first entry is chosen, and both lists
// show the None placeholder.
TEST(InventoryPanel, TheFilterListIsSortedAndItsFirstEntryFillsTheLists) {
    World w;
    EXPECT_EQ(w.Texts(kFilter), (QStringList{"All Items", "Helm", "Miscellaneous", "Useable", "Weapon"}));
    EXPECT_EQ(w.Data(kFilter), (std::vector<Int32>{999, 2, 0, 998, 1}));
    EXPECT_EQ(w.controls.ListIndex(kFilter), 0);
    EXPECT_EQ(w.Texts(kInv), QStringList{"None"});
    EXPECT_EQ(w.Texts(kUse), QStringList{"None"});
}

// Carries a worn Sword, a Flask, a Cap and an Elixir. For each filter code the inventory list
// shows only the matching items, while the quick list always keeps both useables.
TEST(InventoryPanel, TheFilterDecidesTheInventoryListButNeverTheQuickList) {
    struct Case {
        Int32 code;
        QStringList inv;
    };
    const Case cases[] = {
        {999, {"Sword (Equiped)", "Flask", "Cap", "Elixir"}},
        {998, {"Flask", "Elixir"}},
        {1, {"Sword (Equiped)"}},
        {2, {"Cap"}},
        {0, {"Flask", "Elixir"}},
    };
    World w;
    const Int32 sword = w.Give(Sword);
    w.player->Equip_Item(sword);
    w.Give(Flask);
    w.Give(Cap);
    w.Give(Elixir);
    // Each filter change also clears the selection in both lists to -1, so a handler run right
    // after it sees nothing chosen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ChooseFilter(w, c.code);
        EXPECT_EQ(w.Texts(kInv), c.inv);
        EXPECT_EQ(w.Texts(kUse), (QStringList{"Flask", "Elixir"}));
        EXPECT_EQ(w.controls.ListIndex(kInv), -1);
        EXPECT_EQ(w.controls.ListIndex(kUse), -1);
    }
    // A category with nothing carried.
    w.controls.AddItem(kFilter, QStringLiteral("Ring"), 9);
    // Code 9 is added to the combo with nothing of it carried, so the inventory list falls back to
    // the None placeholder.
    ChooseFilter(w, 9);
    EXPECT_EQ(w.Texts(kInv), QStringList{"None"});
}

// Item_Info_Text is static and takes the item and the category's display name. Each case changes
// one or two fields of one base item, so its expected text differs from the plain one only where
// those fields show.
TEST(InventoryPanel, ItemInformationText) {
    // Base item: type 5, worth 41, both descriptions none, level 3. Every case's text shows 20
    // gold for that worth.
    auto make = [](auto&& setup) {
        clsItem i;
        i.SetTypeNum(5);
        i.SetWorth(41);
        i.SetPrefixDesc(QStringLiteral("none"));
        i.SetSuffixDesc(QStringLiteral("none"));
        i.SetLevel(3);
        setup(i);
        return i;
    };
    struct Case {
        const char* what;
        clsItem item;
        QString category;
        QString text;
    };
    // Rules pinned here: none/none prints No magical effects, and a unique item prints an empty
    // line instead of its descriptions. Type 0 prints Desc and Type: Unknown, and a lone suffix
    // follows Desc on the same line. Category 1 appends a damage word taken from BaseM, category
    // 10 appends AC, and category 11 appends nothing. Level 999 prints N/A and charges 999 print
    // Infinite. A usable weapon puts its damage after the charges.
    const Case cases[] = {
        {"plain, none/none", make([](clsItem&) {}), "Miscellaneous",
         "This item is worth 20 gold\nNo magical effects\nType: Miscellaneous\nLevel: 3"},
        {"unique", make([](clsItem& i) { i.SetUnique(-1); i.SetPrefixDesc("Sharp."); }), "Miscellaneous",
         "This item is worth 20 gold\n\nType: Miscellaneous\nLevel: 3"},
        {"corpse", make([](clsItem& i) { i.SetTypeNum(0); i.SetDesc("A corpse."); }), "",
         "This item is worth 20 gold\nA corpse.\nType: Unknown\nLevel: 3"},
        {"both descriptions", make([](clsItem& i) { i.SetPrefixDesc("Sharp."); i.SetSuffixDesc("Strong."); }), "Misc",
         "This item is worth 20 gold\nSharp.\nStrong.\nType: Misc\nLevel: 3"},
        {"only the suffix", make([](clsItem& i) { i.SetSuffixDesc("Strong."); i.SetDesc("Old. "); }), "Misc",
         "This item is worth 20 gold\nOld. Strong.\nType: Misc\nLevel: 3"},
        {"weapon 309", make([](clsItem& i) { i.SetCatNum(1); i.SetBaseM(309); }), "Weapon",
         "This item is worth 20 gold\nNo magical effects\nType: Weapon, Damage: Very Powerful\nLevel: 3"},
        {"weapon 320", make([](clsItem& i) { i.SetCatNum(1); i.SetBaseM(320); }), "Weapon",
         "This item is worth 20 gold\nNo magical effects\nType: Weapon, Damage: Powerful\nLevel: 3"},
        {"weapon 540", make([](clsItem& i) { i.SetCatNum(1); i.SetBaseM(540); }), "Weapon",
         "This item is worth 20 gold\nNo magical effects\nType: Weapon, Damage: Godlike\nLevel: 3"},
        {"armour, level 999", make([](clsItem& i) { i.SetCatNum(10); i.SetBaseM(4); i.SetLevel(999); }), "Amulet",
         "This item is worth 20 gold\nNo magical effects\nType: Amulet, AC: 4\nLevel: N/A"},
        {"category 11 adds nothing", make([](clsItem& i) { i.SetCatNum(11); i.SetBaseM(4); }), "Odd",
         "This item is worth 20 gold\nNo magical effects\nType: Odd\nLevel: 3"},
        {"charges 999", make([](clsItem& i) { i.SetUseable(-1); i.SetUse_Charge(999); }), "Misc",
         "This item is worth 20 gold\nNo magical effects\nType: Misc\nCharges: Infinite\nLevel: 3"},
        {"usable weapon, 2 charges", make([](clsItem& i) { i.SetUseable(-1); i.SetUse_Charge(2); i.SetCatNum(1); i.SetBaseM(9); }),
         "Weapon", "This item is worth 20 gold\nNo magical effects\nType: Weapon\nCharges: 2, Damage: Very Weak\nLevel: 3"},
    };
    // The case label is streamed so that a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(InventoryCore::Item_Info_Text(c.item, c.category), c.text) << c.what;
}

// The caption follows the chosen line's item: Unequip for the worn Sword, Equip for the Cap. The
// info box is preset to old so that a stale text would show.
TEST(InventoryPanel, SelectingALineShowsItsItemAndSetsTheEquipCaption) {
    World w;
    const Int32 sword = w.Give(Sword);
    const Int32 cap = w.Give(Cap);
    w.player->Equip_Item(sword);
    w.controls.SetText(kInfo, QStringLiteral("old"));
    w.Select(kInv, sword);
    Inventory().lstInv_Click();
    EXPECT_EQ(w.controls.Text(kEquip), QStringLiteral("Unequip"));
    EXPECT_EQ(w.controls.Text(kInfo),
              QStringLiteral("This item is worth 20 gold\nNo magical effects\nType: Weapon, Damage: Powerful\nLevel: 1"));
    w.Select(kInv, cap);
    Inventory().lstInv_Click();
    EXPECT_EQ(w.controls.Text(kEquip), QStringLiteral("Equip"));
    // A line whose item is gone, and the placeholder.
    w.controls.AddItem(kInv, QStringLiteral("Ghost"), 77);
    // Item data 77 matches no carried item, so the info box reports the lookup error.
    w.Select(kInv, 77);
    Inventory().lstInv_Click();
    EXPECT_EQ(w.controls.Text(kInfo), QStringLiteral("Error retrieving item information."));
    // The placeholder carries data -1; choosing it empties the info box instead of reporting an
    // error.
    w.controls.Clear(kInv);
    w.controls.AddItem(kInv, QStringLiteral("None"), -1);
    w.controls.SetListIndex(kInv, 0);
    Inventory().lstInv_Click();
    EXPECT_EQ(w.controls.Text(kInfo), QString());
}

// press copies the player's steps: it chooses the line, lets the list click set the caption, then
// presses the button.
TEST(InventoryPanel, EquipAndUnequipFollowTheButtonCaption) {
    World w;
    const Int32 sword = w.Give(Sword);
    const Int32 dagger = w.Give(Dagger);
    const Int32 crown = w.Give(Crown);
    const Int32 rock = w.Give(Rock);
    auto press = [&](Int32 num) {
        w.Select(kInv, num);
        Inventory().lstInv_Click();
        Inventory().cmdEquip_Click();
    };
    // With nothing chosen, the button only logs a white prompt.
    w.controls.SetListIndex(kInv, -1);
    Inventory().cmdEquip_Click();
    EXPECT_EQ(w.Last(), std::make_pair(QStringLiteral("Select an item to equip."), inv::White));

    press(sword);  // code 1
    EXPECT_EQ(w.Texts(kInv).first(), QStringLiteral("Sword (Equiped)"));
    EXPECT_EQ(w.controls.Text(kEquip), QStringLiteral("Unequip"));
    EXPECT_EQ(w.player->WeaponDamage(), 320);
    struct Refusal {
        Int32 item;
        const char* line;
    };
    // Each refusal leaves the item unworn: a second weapon while the Sword is worn, a Rock that
    // cannot be worn at all, and a Crown the rules call too powerful.
    for (const Refusal r : {Refusal{dagger, "An item of this type is already equiped."},
                            Refusal{rock, "You cannot equip a this item."},
                            Refusal{crown, "This item is too powerful for you to use."}}) {
        press(r.item);
        EXPECT_EQ(w.LastLine(), QString::fromLatin1(r.line));
        EXPECT_EQ(w.Carried(r.item)->Equiped(), 0);
    }

    // The flag survives a save and a load, with the weapon's damage.
    w.db.Player_Update(w.player);
    // Player_Get(1) reads the character back from the store, so the equip flag -1 and the damage
    // of 320 must have been written by Player_Update.
    auto loaded = w.db.Player_Get(1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Find_Inventory_Item(sword)->Equiped(), -1);
    EXPECT_EQ(loaded->WeaponDamage(), 320);

    // The caption is Unequip again after the list click on the Sword, so this press takes it off.
    // The stored row reads 0 at once, without another Player_Update.
    press(sword);  // the caption reads Unequip
    EXPECT_EQ(w.Texts(kInv).first(), QStringLiteral("Sword"));
    EXPECT_EQ(w.controls.Text(kEquip), QStringLiteral("Equip"));
    EXPECT_EQ(w.player->WeaponDamage(), 0);
    EXPECT_EQ(w.db.Player_Get(1)->Find_Inventory_Item(sword)->Equiped(), 0);

    // A caption out of step with the item: unequipping what is not worn.
    w.Select(kInv, dagger);
    // A caption that is not exactly Equip takes the unequip branch. On the unworn dagger that
    // branch refuses, and the caption is reset to Equip.
    w.controls.SetText(kEquip, QStringLiteral("&Equip"));
    Inventory().cmdEquip_Click();
    EXPECT_EQ(w.LastLine(), QStringLiteral("Item is not equiped."));
    EXPECT_EQ(w.controls.Text(kEquip), QStringLiteral("Equip"));
}

// Dropping the worn Sword takes it off first, so the weapon damage falls to 0 and the item on the
// floor is unworn.
TEST(InventoryPanel, DropPutsTheItemOnTheFloorUnworn) {
    World w;
    const Int32 sword = w.Give(Sword);
    w.player->Equip_Item(sword);
    // With nothing chosen, the button only prompts and changes nothing.
    w.controls.SetListIndex(kInv, -1);
    Inventory().cmdDrop_Click();
    EXPECT_EQ(w.LastLine(), QStringLiteral("Select an item to drop."));
    w.Select(kInv, sword);
    Inventory().cmdDrop_Click();
    EXPECT_EQ(w.Last(), std::make_pair(QStringLiteral("You drop a Sword on the ground."), Color_GetItem));
    EXPECT_EQ(w.player->WeaponDamage(), 0);
    EXPECT_EQ(w.player->Inventory_Count(), 0);
    EXPECT_TRUE(w.Rows().empty());
    // The dropped item lies on the floor with item number -2, and the room combo lists it by that
    // number.
    const auto floor = MapRooms[1]->Item_Get_All();
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(floor[0]->ItemNum(), -2);
    EXPECT_EQ(floor[0]->Equiped(), 0);
    EXPECT_EQ(w.Data(QStringLiteral("cmbRoomItems")), std::vector<Int32>{-2});
    // The emptied list shows the Nothing placeholder, not the None that a fresh World shows.
    EXPECT_EQ(w.Texts(kInv), QStringList{"Nothing"});
    // The placeholder drops nothing.
    Inventory().cmdDrop_Click();
    // The placeholder is still what is chosen, so the second drop leaves the room holding one
    // item.
    EXPECT_EQ(MapRooms[1]->ItemCount(), 1);
}

// The give button checks its refusals in a fixed order: no item, a fight, no chosen monster, the
// list placeholder, then a monster that is not an NPC. Each step here clears the refusal before
// it, and only after the last does the hook run.
TEST(InventoryPanel, GiveRefusesInOrderAndHandsOverThroughTheHook) {
    World w;
    const Int32 flask = w.Give(Flask);
    auto npc = w.Creature(500);
    auto rat = w.Creature(500);
    rat->SetNPC(0);
    const Int32 npcNum = MapRooms[1]->Monster_Add(npc);
    const Int32 ratNum = MapRooms[1]->Monster_Add(rat);
    std::vector<std::pair<Int32, Int16>> given;
    // The hook stands in for the trade. It records the item number and list index it receives and
    // checks that it was given the NPC.
    Inventory().SetGive_Item_To_NPC([&](const auto& m, const auto& item, Int16 index) {
        EXPECT_EQ(m, npc);
        given.emplace_back(item->ItemNum(), index);
    });
    const QString mons = QStringLiteral("cmbMonsters");
    // Runs the handler and returns the last log line with its colour, or an empty pair when
    // nothing has been logged.
    auto give = [&] {
        Inventory().cmdGive_Click();
        return w.Lines().isEmpty() ? std::make_pair(QString(), 0) : w.Last();
    };
    w.controls.SetListIndex(kInv, -1);
    EXPECT_EQ(give(), std::make_pair(QStringLiteral("Select an item to give away."), inv::White));
    w.Select(kInv, flask);
    w.player->SetMonster(rat);
    EXPECT_EQ(give(), std::make_pair(QStringLiteral("You cannot carry on give anything away while in combat."), inv::White));
    // A default-constructed monster as target does not count as a fight, so the checks move on to
    // the choice of monster.
    w.player->SetMonster(std::make_shared<clsMonster>());
    EXPECT_EQ(give(), std::make_pair(QStringLiteral("Who do you want to give something to?"), inv::Green));
    w.controls.AddItem(mons, QStringLiteral("No monsters"), -1);
    w.controls.SetListIndex(mons, 0);
    EXPECT_EQ(give(), std::make_pair(QStringLiteral("There is no one here to give anything to."), inv::White));
    w.controls.Clear(mons);
    w.controls.AddItem(mons, npc->MonsterName(), npcNum);
    w.controls.AddItem(mons, rat->MonsterName(), ratNum);
    w.controls.SetListIndex(mons, 1);
    // The Rat was made with NPC 0, so it is refused by name and the hook is not called.
    EXPECT_EQ(give(), std::make_pair(QStringLiteral("I wouldn't give that to the Rat."), inv::White));
    EXPECT_TRUE(given.empty());
    w.controls.SetListIndex(mons, 0);
    // The count is taken before the hand-over, so the check below shows that the hand-over logs
    // nothing of its own.
    const auto lines = w.NewLines().size();
    give();
    EXPECT_EQ(w.NewLines().size(), lines);
    // Index 0 is the NPC's row in cmbMonsters.
    EXPECT_EQ(given, (std::vector<std::pair<Int32, Int16>>{{flask, 0}}));
    // Resets the hook so that later tests cannot call this lambda, which holds references to
    // locals that go out of scope.
    Inventory().SetGive_Item_To_NPC({});
}

// Firing MouseMove with a row sets the quick list's tooltip to that row's text. Row 2 of two lines
// and row -1 give an empty tip, and the stale tip set before each case shows that the tip is
// always rewritten.
TEST(InventoryPanel, TheQuickListToolTipIsTheLineUnderThePointer) {
    World w;
    w.Give(Flask);
    w.Give(Elixir);
    struct Case {
        Int16 row;
        QString tip;
    };
    for (const Case& c : {Case{1, "Elixir"}, Case{0, "Flask"}, Case{2, ""}, Case{-1, ""}}) {
        w.controls.SetToolTip(kUse, QStringLiteral("stale"));
        w.core.Fire(kUse, QStringLiteral("MouseMove"), c.row);
        EXPECT_EQ(w.controls.ToolTip(kUse), c.tip) << c.row;
    }
}

}  // namespace
