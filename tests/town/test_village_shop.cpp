/*
 * Exercises the village shop and apothecary: drawing the stock, buying, selling, buying back and
 * refusals. It also covers what happens when a trade's confirmation box, a store call or a save
 * goes wrong. The Shop fixture supplies StockThreeWares, Carried, PushWare and the random queue
 * that the stock draw reads. TickingBoxes replaces the message boxes so that something can happen
 * while a question is open. TradeCrash runs each TradeCases entry past its fault points through
 * crashfx and then for real, comparing the stored character with the in-memory one. The last test
 * makes a save throw and checks that the trade is rolled back.
 */
#include "shop_env.h"
#include "datastore/faultpoint.h"
#include "model/purse.h"
#include "support/crash_child.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace villagefx;
using shopfx::Shop;
const QString kShop = QStringLiteral("lstShop");
const QString kInv = QStringLiteral("lstInv");

// A box that lets the clock run while it is open, then answers Yes.
class TickingBoxes : public IMessageBoxes {
public:
    // Registers itself as the message boxes for as long as it lives and unregisters in the
    // destructor, so its scope bounds its effect.
    explicit TickingBoxes(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) { SetMessageBoxes(this); }
    ~TickingBoxes() override { SetMessageBoxes(nullptr); }
    // Runs meanwhile first, so the trade sees its world change while the question is open, and
    // then agrees.
    int Show(const QString&, int, const QString&) override {
        meanwhile_();
        return box::Answer::Yes;
    }

private:
    std::function<void()> meanwhile_;
};


TEST_F(Shop, TheStockIsDrawnOnceLeavingOutUniqueAndRepeatedWares) {
    StockThreeWares();
    EXPECT_EQ(Texts(kShop), (QStringList{QStringLiteral("Club\tPrice: 28"), QStringLiteral("Knife\tPrice: 15"),
                                         QStringLiteral("Wand\tPrice: 50")}));
    // Drawn wares carry negative item data; a row sold in by the player carries its positive item
    // number instead, as the sale below shows.
    EXPECT_EQ(Data(kShop), (std::vector<Int32>{-3, -4, -7}));
    EXPECT_EQ(core.ShopStock.Count(), 3);
    // ShopStock keys count from 1 and follow the list's order.
    EXPECT_EQ(core.ShopStock.KeyAt(2), QStringLiteral("Knife"));
    EXPECT_EQ(core.StockPending, 0);
    // Every pushed draw was used.
    EXPECT_EQ(random.Remaining(), 0u);
    // Out and in again: the same stock, nothing drawn.
    Click("cmdShop");
    Click("cmdShop");
    // Reopening the shop gives the same data with no draws pushed for it.
    EXPECT_EQ(Data(kShop), (std::vector<Int32>{-3, -4, -7}));
}

TEST_F(Shop, TheWaresReachTheLowerOfTheLevelAndTenPerDungeon) {
    struct Case {
        Int16 level;
        Int32 dungeon;
        const char* highest;
    };
    // The highest ware comes from the lower of the level and 10 × dungeon. Level 3 in dungeon 5
    // gives min(3, 50) = 3 and the Cap. Level 60 in dungeon 2 gives 20 and the Plate. Level 10 in
    // dungeon 1 gives 10 and the Axe.
    for (const Case c : {Case{3, 5, "Cap"}, Case{60, 2, "Plate"}, Case{10, 1, "Axe"}}) {
        SCOPED_TRACE(c.highest);
        core.StockPending = -1;
        CurrentDungeon = c.dungeon;
        player->SetLevel(c.level);
        random.Push(0.0f);
        for (int i = 0; i < 11; ++i) PushWare(random, 0.999f);  // the window's last row
        core.Reset_Controls();
        Village().Fill_Shop_Stock();
        // Eleven draws of the same ware give a single row because repeats are left out.
        EXPECT_EQ(Texts(kShop).size(), 1);
        EXPECT_EQ(core.ShopStock.KeyAt(1), QString::fromLatin1(c.highest));
    }
}

TEST_F(Shop, BuyingSellingAndBuyingBack) {
    StockThreeWares();
    SetPurse(300, 1000);
    controls.SetListIndex(kShop, 1);
    boxes.Answer(box::Answer::Yes);
    // The Knife costs 15, so 300 becomes 285, and the ware leaves both the list and ShopStock.
    Click("cmdBuy");
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Purchase item"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to purchase this item?"));
    EXPECT_EQ(LastLine(), QStringLiteral("You purchased a Knife from the Shop."));
    EXPECT_EQ(player->Gold(), 285);
    EXPECT_EQ(controls.Text(QStringLiteral("txtGold")), QStringLiteral("285"));
    EXPECT_EQ(Data(kShop), (std::vector<Int32>{-3, -7}));
    EXPECT_FALSE(core.ShopStock.Contains(QStringLiteral("Knife")));
    const Int32 knife = Carried(QStringLiteral("Knife"));
    ASSERT_GT(knife, 0);

    controls.SetListIndex(kInv, controls.FindItemData(kInv, knife));
    boxes.Answer(box::Answer::Yes);
    // A sale pays half the worth with the fraction dropped: the 15-gold Knife fetches 7, so 285
    // becomes 292.
    Click("cmdSell");
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Sell item"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to sell this item for 7?"));
    EXPECT_EQ(LastLine(), QStringLiteral("You receive 7 gold for a Knife."));
    EXPECT_EQ(player->Gold(), 292);
    EXPECT_EQ(Carried(QStringLiteral("Knife")), -1);
    // The sold item is appended to the shop with its own item number as data. Its text reads
    // 'Price :', where drawn wares read 'Price:'.
    EXPECT_EQ(Texts(kShop).last(), QStringLiteral("Knife\tPrice : 15"));
    EXPECT_EQ(Data(kShop).back(), knife);

    // Bought back at the full worth, the purse and bank paying together.
    SetPurse(10, 100);
    controls.SetListIndex(kShop, 2);
    boxes.Answer(box::Answer::Yes);
    Click("cmdBuy");
    // The 15 is taken as all 10 from the purse and 5 from the bank.
    EXPECT_EQ(player->Gold(), 0);
    EXPECT_EQ(player->BankGold(), 95);
    EXPECT_GT(Carried(QStringLiteral("Knife")), 0);
}

TEST_F(Shop, APurchaseRefusedChangesNothing) {
    struct Case {
        const char* what;
        int answer;
        Int32 gold;
        Int32 stored;  // what the store operation answers; 0 = the real one
        const char* line;
    };
    const Case cases[] = {
        {"answered No", box::Answer::No, 500, 0, nullptr},
        {"too little gold", box::Answer::Yes, 27, 0, "You do not have enough gold to purchase this item."},
        {"a full pack", box::Answer::Yes, 500, -2, "Your inventory is full."},
        {"a store failure", box::Answer::Yes, 500, -1, "The item could not be stored; nothing was paid."},
    };
    StockThreeWares();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Club in row 0 costs 28, so 27 is one short.
        SetPurse(c.gold, 0);
        const auto real = Services().Add_Player_Item;
        // Swaps the store call for one that answers c.stored. It is put back right after the click
        // so later cases and tests use the real call.
        if (c.stored != 0) Services().Add_Player_Item = [&c](const std::shared_ptr<clsItem>&) { return c.stored; };
        controls.SetListIndex(kShop, 0);
        boxes.Answer(c.answer);
        ClearLog();
        Click("cmdBuy");
        Services().Add_Player_Item = real;
        // A No answer logs nothing, and each refusal logs just its one line; the gold and all
        // three wares stay.
        EXPECT_EQ(NewLines(), c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList{});
        EXPECT_EQ(player->Gold(), c.gold);
        EXPECT_EQ(Texts(kShop).size(), 3);
    }
    // With no row selected the shop asks for one.
    controls.SetListIndex(kShop, -1);
    Click("cmdBuy");
    EXPECT_EQ(LastLine(), QStringLiteral("Select an item to buy."));
}

TEST_F(Shop, ATradeWhoseShopWentWhileTheBoxWasOpenDoesNothing) {
    StockThreeWares();
    SetPurse(500, 0);
    controls.SetListIndex(kShop, 0);
    {
        // Walking north while the buy question is open ends the shop, so the Yes that follows must
        // neither charge gold nor add the item.
        TickingBoxes ticking([this] { Walk(QStringLiteral("North")); });
        Click("cmdBuy");
    }
    EXPECT_EQ(player->Gold(), 500);
    EXPECT_EQ(player->Inventory_Count(), 0);

    // A sale whose adventure ended under its box keeps the item.
    Walk(QStringLiteral("South"));
    Click("cmdShop");
    // Added straight through the store call so the inventory list holds its number to select.
    const Int32 club = Services().Add_Player_Item(db->Item_Make(Club, 1, 1));
    controls.SetListIndex(kInv, controls.FindItemData(kInv, club));
    // Unloading under the sell question ends the adventure, so the sale must neither pay nor take
    // the Club.
    TickingBoxes ticking([this] { core.Form_Unload(); });
    Click("cmdSell");
    EXPECT_EQ(player->Gold(), 500);
    EXPECT_EQ(Carried(QStringLiteral("Club")), club);
}

TEST_F(Shop, SellingPricesTheClerkAndAnOverflow) {
    StockThreeWares();
    // A used-up wand fetches nothing; a ware the shop already holds is pocketed.
    auto wand = db->Item_Make(Wand, 1, 1);
    // With no charges left, the wand is priced at 0 in the question.
    wand->SetUse_Charge(0);
    const Int32 w = Services().Add_Player_Item(wand);
    const Int32 club = Services().Add_Player_Item(db->Item_Make(Club, 1, 1));
    SetPurse(0, 0);
    controls.SetListIndex(kInv, controls.FindItemData(kInv, w));
    boxes.Answer(box::Answer::Yes);
    Click("cmdSell");
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to sell this item for 0?"));
    EXPECT_EQ(LastLine(), QStringLiteral("The clerk looks at the Wand and says 'We already got one of these, im "
                                         "taking this home' and pockets it."));

    // A purse that cannot hold the price is told so in words.
    player->SetGold(2147483647);
    controls.SetListIndex(kInv, controls.FindItemData(kInv, club));
    boxes.Answer(box::Answer::Yes);
    Click("cmdSell");
    // At the largest 32-bit gold the price cannot be added, so the last box shows purse::FullWords
    // and neither the Club nor the gold moves.
    EXPECT_EQ(boxes.Last().text, purse::FullWords());
    EXPECT_EQ(Carried(QStringLiteral("Club")), club);  // nothing lost
    EXPECT_EQ(player->Gold(), 2147483647);

    controls.SetListIndex(kInv, -1);
    Click("cmdSell");
    EXPECT_EQ(LastLine(), QStringLiteral("Select an item from your inventory to sell."));
}

TEST_F(Shop, TheApothecarySellsItsPotions) {
    Load();
    Click("cmdShop");
    ClearLog();
    Click("cmdBuyPotion");
    EXPECT_EQ(LastLine(), QStringLiteral("Please make a selection."));
    // For each potion, one gold short is refused and the exact price is accepted, which leaves the
    // purse at 0.
    for (int i = 0; i < village::PotionCount; ++i) {
        const village::Potion& p = village::Potion_At(i);
        SCOPED_TRACE(p.Label());
        SetPurse(p.price - 1, 0);
        Choose("optPotion", i);
        Click("cmdBuyPotion");
        EXPECT_EQ(LastLine(), QStringLiteral("You do not have enough gold to purchase this item."));
        SetPurse(p.price, 0);
        Click("cmdBuyPotion");
        EXPECT_EQ(LastLine(), QStringLiteral("You purchased a ") + QString::fromLatin1(p.Label()) +
                                  QStringLiteral(" from the Apothecary."));
        EXPECT_EQ(player->Gold(), 0);
        EXPECT_GT(Carried(QString::fromLatin1(p.Label())), 0);
    }
}

TEST_F(Shop, TheListsToolTipShowsTheLineUnderThePointer) {
    StockThreeWares();
    // Rows count from 0, and row 3 is past the three wares, so the tooltip is cleared.
    core.Fire(kShop, QStringLiteral("MouseMove"), 1);
    EXPECT_EQ(controls.ToolTip(kShop), QStringLiteral("Knife\tPrice: 15"));
    core.Fire(kShop, QStringLiteral("MouseMove"), 3);
    EXPECT_EQ(controls.ToolTip(kShop), QString());
}

}  // namespace

// A crash at any moment of a purchase or a sale leaves the character in the
// data file as it was before (its item rows, gold and bank gold); the
// finished trade is stored whole, with no save still to come.
class TradeCrash : public Shop, public ::testing::WithParamInterface<int> {
public:
    // The character carries a Club (row 1) and a Cap (row 2), with 20 gold
    // and 1000 in the bank, everything stored.
    void Start() {
        StockThreeWares();
        SetPurse(20, 1000);
        Services().Add_Player_Item(db->Item_Make(Club, 1, 1));
        Services().Add_Player_Item(db->Item_Make(Cap, 1, 1));
        db->Player_Update(player);
    }
    void Buy(const char* name) {
        // The tab in the lead stops a name from matching a longer name that starts with it. The
        // loop keeps the last matching row.
        const QString lead = QString::fromLatin1(name) + QLatin1Char('\t');
        for (int i = 0; i < controls.ListCount(kShop); ++i)
            if (controls.List(kShop, i).startsWith(lead)) controls.SetListIndex(kShop, i);
        Click("cmdBuy");
    }
    void Sell(const char* name) {
        // Carried returns the item number, which is the inventory row's data.
        controls.SetListIndex(kInv, controls.FindItemData(kInv, Carried(QString::fromLatin1(name))));
        Click("cmdSell");
    }
    void Potion(int option) {
        Choose("optPotion", option);
        Click("cmdBuyPotion");
    }
    crashfx::Owned InMemory() const {
        crashfx::Owned o{{}, player->Gold(), player->BankGold()};
        // Sorted so the comparison with the stored rows does not depend on inventory order.
        for (const auto& it : player->Get_All_Inventory_Item()) o.items.emplace_back(it->ItemNum(), it->TypeNum());
        std::sort(o.items.begin(), o.items.end());
        return o;
    }
    void Save() { db->Player_Update(player); }
};

struct TradeCase {
    const char* what;
    std::function<void(TradeCrash&)> prepare;
    std::function<void(TradeCrash&)> act;
    std::vector<const char*> points;  // the fault points the trade passes
    crashfx::Owned after;
    QString line;
    std::size_t boxes = 1;  // the question; an error would add one
};

// Built once on the first call. INSTANTIATE_TEST_SUITE_P calls it at registration, and a
// function-local static does not depend on the initialisation order of other statics.
const std::vector<TradeCase>& TradeCases() {
    static const std::vector<const char*> buying{"Add_Player_Item.stored", "Player_Update.row", "Player_Update.items",
                                                 "OwnedChange.commit"};
    static const std::vector<const char*> selling{"Remove_Player_Item.deleted", "Player_Update.row",
                                                  "Player_Update.items", "OwnedChange.commit"};
    // Start leaves 20 gold and 1000 banked. The Wand's 50 takes the 20 and 30 from the bank,
    // leaving 0 and 970. The potion's 100 leaves 0 and 920 and asks no question, so it adds 0
    // boxes. Selling the Cap adds 20, giving 40. In the buy-back case the Cap is sold (40 gold),
    // the Knife is bought (25 left) and saved, and the Cap then costs its full 40: the 25 in the
    // purse plus 15 from the bank, leaving 985.
    static const std::vector<TradeCase> cases{
        {"a purchase paid from purse and bank", nullptr, [](TradeCrash& t) { t.Buy("Wand"); }, buying,
         {{{1, Club}, {2, Cap}, {3, Wand}}, 0, 970}, QStringLiteral("You purchased a Wand from the Shop.")},
        {"a potion", nullptr, [](TradeCrash& t) { t.Potion(0); }, buying,
         {{{1, Club}, {2, Cap}, {3, 100085}}, 0, 920},
         QStringLiteral("You purchased a Potion of Light Healing from the Apothecary."), 0},
        {"a sale", nullptr, [](TradeCrash& t) { t.Sell("Cap"); }, selling, {{{1, Club}}, 40, 1000},
         QStringLiteral("You receive 20 gold for a Cap.")},
        // The sold Cap's number 2 went to the Knife bought after it: bought
        // back, the Cap is a row of its own and the Knife keeps its row.
        {"buying back a sold item whose number a ware took",
         [](TradeCrash& t) {
             t.Sell("Cap");
             t.Buy("Knife");
             // Saved so the prepared state is what before reads from the file.
             t.Save();
         },
         [](TradeCrash& t) { t.Buy("Cap"); }, buying, {{{1, Club}, {2, Knife}, {3, Cap}}, 0, 985},
         QStringLiteral("You purchased a Cap from the Shop.")},
    };
    return cases;
}

TEST_P(TradeCrash, LeavesTheStoredCharacterAsBeforeOrAfter) {
    const TradeCase& c = TradeCases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.what);
    Start();
    if (c.prepare) c.prepare(*this);
    // Snapshot of the stored character; the assert checks that memory agrees, so the trade starts
    // from a saved state.
    const crashfx::Owned before = crashfx::Stored(fx.Path(), 1);
    ASSERT_EQ(before, InMemory());
    // Hands crashfx the fault points and the trade; a crash at any of them must leave before in
    // the file.
    crashfx::Expect_Crashes_Keep_Before(fx.Path(), 1, c.points, [this, &c] { c.act(*this); });
    const std::size_t shown = boxes.Count();
    ClearLog();
    // Then the trade runs for real here. Boxes are counted from just before it, so only its own
    // question is counted.
    c.act(*this);
    EXPECT_EQ(LastLine(), c.line);
    EXPECT_EQ(boxes.Count(), shown + c.boxes);
    EXPECT_EQ(InMemory(), c.after);
    // The file already holds the result without any further Save.
    EXPECT_EQ(crashfx::Stored(fx.Path(), 1), c.after);
}

// One test instance per TradeCases entry, so a new case needs no other change.
INSTANTIATE_TEST_SUITE_P(Trades, TradeCrash, ::testing::Range(0, static_cast<int>(TradeCases().size())));

// A trade whose save fails (a full disk) is undone in the file and on the
// character alike.
TEST_F(Shop, ATradeWhoseSaveFailsIsUndone) {
    struct Case {
        const char* what;
        const char* sellOrBuy;
    };
    for (const Case c : {Case{"a purchase", "Knife"}, Case{"a sale", "Club"}}) {
        SCOPED_TRACE(c.what);
        // Loaded only for the first case. The second case reuses the shop, whose three wares
        // survive because the purchase was undone.
        if (!core.Loaded()) StockThreeWares();
        SetPurse(20, 1000);
        const Int32 club = Services().Add_Player_Item(db->Item_Make(Club, 1, 1));
        db->Player_Update(player);
        const crashfx::Owned before = crashfx::Stored(fx.Path(), 1);
        const auto inventory = player->Get_All_Inventory_Item();
        // Throws the full-disk error at the items step of Player_Update.
        SetFaultHook([](const char* at) {
            if (std::string(at) == "Player_Update.items") throw BMError(ErrNum::ProviderError, QStringLiteral("database or disk is full"), QString());
        });
        ClearLog();
        if (std::string(c.sellOrBuy) == "Club") {
            controls.SetListIndex(kInv, controls.FindItemData(kInv, club));
            Click("cmdSell");
        } else {
            // Row 1 is the Knife.
            controls.SetListIndex(kShop, 1);
            Click("cmdBuy");
        }
        // Cleared before the checks so the save at the end runs normally.
        SetFaultHook({});
        EXPECT_EQ(crashfx::Stored(fx.Path(), 1), before);
        EXPECT_EQ(player->Get_All_Inventory_Item(), inventory);
        EXPECT_EQ(player->Gold(), 20);
        EXPECT_EQ(player->BankGold(), 1000);
        // After an undone sale the Club is back in the list, and after an undone purchase the Club
        // is all there is.
        EXPECT_EQ(Data(kInv), std::vector<Int32>{club});
        EXPECT_EQ(Texts(kShop).size(), 3);
        EXPECT_TRUE(boxes.Last().text.endsWith(QStringLiteral("database or disk is full"))) << qPrintable(boxes.Last().text);
        // The store still works: the next save stores what the character holds.
        EXPECT_EQ(db->Player_Update(player), 1);
        // The file is unchanged again, so the failed trade left nothing different in memory to
        // save.
        EXPECT_EQ(crashfx::Stored(fx.Path(), 1), before);
        // Removed so the next case starts with only its own new Club.
        Inventory().Remove_Player_Item(club);
    }
}
