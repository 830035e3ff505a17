// The shop's stock, buying and selling, and the apothecary.
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/purse.h"
#include "model/random.h"
#include "town/inventory.h"
#include "town/town_internal.h"
#include "town/village.h"

namespace {
const QString kShop = QStringLiteral("lstShop");
const QString kInv = QStringLiteral("lstInv");
const QString kTab = QStringLiteral("\t");

// Returns -1 when no Add_Player_Item service is registered, otherwise whatever the service
// returns. Hand_Over treats only a result above 0 as stored.
Int32 Add_To_Inventory(const std::shared_ptr<clsItem>& item) {
    return Services().Add_Player_Item ? Services().Add_Player_Item(item) : -1;
}

// A refusal of the store operation, by its result.
QString Refusal(Int32 result) {
    // Only -2 gets the full-pack line. Every other result gets the generic line, including -1 from
    // a missing service and the -1 passed in after a refused save.
    return result == -2 ? QStringLiteral("Your inventory is full.")
                        : QStringLiteral("The item could not be stored; nothing was paid.");
}
}  // namespace

// Both the shop and the apothecary buy through here. The order is gold check, then add to pack,
// then pay, then save under one OwnedAction. True comes back only after the save succeeds and the
// gold display is refreshed.
bool VillageCore::Hand_Over(const std::shared_ptr<clsItem>& item, double price) {
    const auto player = town::Player();
    if (!village::Can_Pay(*player, price)) {
        Print(QStringLiteral("You do not have enough gold to purchase this item."));
        return false;
    }
    // The item's row and the price reach the file together: a crash never
    // leaves the item carried and unpaid.
    OwnedAction purchase(player);
    // A write the file refused has been told in its own words (a full disk):
    // the shop does not say it again.
    const PlainWordsWatch told;
    // Into the pack first: a refused item costs nothing.
    const Int32 added = Add_To_Inventory(item);
    // Zero counts as a refusal too. At this point Pay has not run, so leaving here takes no gold.
    if (added <= 0) {
        if (!told.Told()) Print(Refusal(added));
        return false;
    }
    village::Pay(*player, price);
    // A refused save returns false before Show_Gold, so the shop line is not removed by
    // cmdBuy_Click.
    if (!purchase.Save()) {
        if (!told.Told()) Print(Refusal(-1));
        return false;
    }
    Show_Gold();
    return true;
}

// Restocks only while StockPending is nonzero, and clears it at the end. Repeated calls therefore
// keep the same stock until something sets it again. The old list and stock are both emptied
// first, so the two stay in step.
void VillageCore::Fill_Shop_Stock() {
    AdventureCore& core = C();
    if (core.StockPending == 0) return;
    ControlModel& c = core.Controls();
    // A failed draw costs one line of the stock, never the stock itself.
    const auto trap = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    c.Clear(kShop);
    core.ShopStock = {};
    trap([] { RandomSeed = mdlPublic::Random_Seed(); });
    // Items are drawn up to the lower of dungeon×10 and the character's level. For example,
    // CurrentDungeon 2.5 gives 25, and a level-7 character brings it to 7. If the step throws, the
    // cap stays at 10.
    Int16 highest = 10;
    trap([&] {
        highest = num::CInt(CurrentDungeon * 10.0);
        const Int16 level = town::Player()->Level();
        if (level < highest) highest = level;
    });
    int count = 0;
    // With Rnd below 1, Int(Rnd×5+11) gives 11 to 15 draws. If the draw throws, count stays 0 and
    // the shop is left empty.
    trap([&count] { count = static_cast<int>(num::Int(Rnd() * 5.0 + 11.0)); });
    for (int i = 1; i <= count; ++i) {
        trap([&] {
            if (!GameDB) return;
            const auto item = GameDB->Create_Item(1, highest, 10, -1);
            // Missing items, items numbered -2 and unique items are dropped, so the shop can end
            // up with fewer lines than draws.
            if (!item || item->ItemNum() == -2 || item->Unique() != 0) return;
            // Line i gets number -i-2, so the first line is -3, the second -4. This keeps shop
            // numbers off -1 and -2, which the code tests as markers.
            item->SetItemNum(-i - 2);
            // The long name is the stock key. A second draw with the same name is skipped, so the
            // list and ShopStock keep the same rows in the same order.
            if (core.ShopStock.Contains(item->LongName())) return;
            core.ShopStock.Add(item, item->LongName());
            c.AddItem(kShop, item->LongName() + kTab + QStringLiteral("Price: ") + QString::number(item->Worth()),
                      item->ItemNum());
        });
    }
    core.StockPending = 0;
}

void VillageCore::cmdBuy_Click() {
    AdventureCore& core = C();
    ControlModel& c = core.Controls();
    const int index = c.ListIndex(kShop);
    if (index < 0) {
        Print(QStringLiteral("Select an item to buy."));
        return;
    }
    // The row's data is kept so that, after the box, the code can check the same line is still at
    // this index.
    const Int32 lineData = c.ItemData(kShop, index);
    if (MsgBox(QStringLiteral("Are you sure you want to purchase this item?"), box::Buttons::YesNo | box::Icon::Question,
               QStringLiteral("Purchase item")) != box::Answer::Yes)
        return;
    // The clock ran under the box: the adventure may have ended, the
    // character left the shop or the line gone meanwhile.
    if (!core.Loaded() || Location != 1 || index >= c.ListCount(kShop) || c.ItemData(kShop, index) != lineData ||
        index >= core.ShopStock.Count())
        return;
    // ShopStock is 1-based, so list row index maps to stock entry index+1. This relies on the list
    // and the stock having the same order.
    const auto item = core.ShopStock.At(index + 1);
    if (!Hand_Over(item, item->Worth())) return;
    // The first tab-separated field of the line is the long name, which is the key the stock was
    // filled with.
    const QString key = mdlPublic::Get_Field(c.List(kShop, index), 1, kTab);
    if (core.ShopStock.Contains(key)) core.ShopStock.Remove(key);
    c.RemoveWithReselect(kShop, index);
    Print(QStringLiteral("You purchased a ") + item->LongName() + QStringLiteral(" from the Shop."));
}

void VillageCore::cmdSell_Click() {
    AdventureCore& core = C();
    ControlModel& c = core.Controls();
    if (c.ListIndex(kInv) < 0) {
        Print(QStringLiteral("Select an item from your inventory to sell."));
        return;
    }
    // -1 is the marker for a row with no item. Nothing happens for it.
    const Int32 num = c.SelectedData(kInv);
    if (num == -1) return;
    const auto player = town::Player();
    const auto item = player->Find_Inventory_Item(num);
    if (!item || item->ItemNum() != num) return;
    // Charged items and unusable items sell at rules::ResalePrice of their worth. A usable item
    // with no charge sells for 0.
    const Int32 price =
        (item->Use_Charge() != 0 || item->Useable() == 0) ? rules::ResalePrice(item->Worth()) : 0;
    if (MsgBox(QStringLiteral("Are you sure you want to sell this item for ") + QString::number(price) +
                   QStringLiteral("?"),
               box::Buttons::YesNo | box::Icon::Question, QStringLiteral("Sell item")) != box::Answer::Yes)
        return;
    // The box let time pass, so the adventure and the location are checked again before anything
    // changes.
    if (!core.Loaded() || Location != 1) return;
    try {
        // The new purse is reckoned first: a purse that cannot hold the price
        // loses no item.
        const Int32 gold = purse::Plus(player->Gold(), price);
        // Without a remove service, nothing has been touched and nothing is sold.
        if (!Services().Remove_Player_Item) return;
        // The item leaves and the price comes in one transaction.
        OwnedAction sale(player);
        // If the item cannot be removed, the scope ends without Save and the gold is not set.
        if (!Services().Remove_Player_Item(num)) return;
        player->SetGold(gold);
        if (!sale.Save()) return;
        Print(QStringLiteral("You receive ") + QString::number(price) + QStringLiteral(" gold for a ") +
              item->LongName() + QStringLiteral("."));
        Show_Gold();
        // The sale is already saved, so a failure here only decides whether the item shows up in
        // the shop.
        try {
            core.ShopStock.Add(item, item->LongName());
        } catch (const BMError& e) {
            // Only error number 457 from the stock's Add ends here, with the clerk's line and no
            // shop row. Any other error is rethrown to the outer handler's box.
            if (e.Number() != 457) throw;
            Print(QStringLiteral("The clerk looks at the ") + item->LongName() +
                  QStringLiteral(" and says 'We already got one of these, im taking this home' and pockets it."));
            return;
        }
        // The sold item keeps its inventory ItemNum as its row data, unlike drawn stock, which
        // gets negative numbers.
        c.AddItem(kShop, item->LongName() + kTab + QStringLiteral("Price : ") + QString::number(item->Worth()),
                  item->ItemNum());
    } catch (const BMError& e) {
        ErrorBox(e, ErrorText::NumberDescriptionFromSource);
    }
}

void VillageCore::cmdBuyPotion_Click() {
    // option is -1 when no potion button is chosen.
    const int option = Chosen_Option(QStringLiteral("optPotion"), village::PotionCount);
    if (option < 0) {
        Print(QStringLiteral("Please make a selection."));
        return;
    }
    const village::Potion& potion = village::Potion_At(option);
    const auto item = town::Db().Item_Make(potion.type, 1, 1);
    // A potion type the data store cannot make is raised as an error rather than printed.
    if (!item) throw BMError::ObjectVariableNotSet();
    // The potion table's price is charged, not the made item's Worth.
    if (!Hand_Over(item, potion.price)) return;
    Print(QStringLiteral("You purchased a ") + item->LongName() + QStringLiteral(" from the Apothecary."));
}

void VillageCore::Row_Tip(const QString& list, Int16 row) {
    ControlModel& c = C().Controls();
    // Any row outside the list, including -1, clears the tooltip.
    c.SetToolTip(list, row >= 0 && row < c.ListCount(list) ? c.List(list, row) : QString());
}

void VillageCore::lstShop_MouseMove(Int16 row) { Row_Tip(kShop, row); }
