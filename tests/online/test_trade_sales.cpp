// Selling, buying and reclaiming at the trading post: the refusals, what
// the data file holds at each step, every reply's outcome, and a sale whose
// answer never came.
#include "model/gamerules.h"
#include "support/crash_child.h"
#include "support/full_disk.h"
#include "support/scripted_boxes.h"
#include "model/purse.h"
#include "trade_fixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <limits>

namespace {
using namespace tradefx;

class SaleTest : public TradeTest {
protected:
    // The item chosen in the inventory list with a price typed. A sale that
    // first asks for the own listings gets `listings` as their answer.
    void Offer(Int32 item, const QString& price, const QString& notes = QString(),
               const QByteArray& listings = "31|#S|0|EOF|") {
        Trade().Reload_All();
        tv.Choose(TradeList::Inv, item);
        Trade().lstInv_Click();
        tv.texts[QStringLiteral("txtValue")] = price;
        tv.texts[QStringLiteral("txtNotes")] = notes;
        const std::size_t sent = socket.sent.size();
        Trade().cmdSubmit_Click();
        if (socket.sent.size() > sent && LastSent() == QStringLiteral("31|57|EOF|")) Arrive(listings);
    }
    std::vector<Int32> Offered() {
        std::vector<Int32> out;
        for (const auto& o : fixture.Db().Offered_Items(player)) out.push_back(o.ItemNum);
        return out;
    }
    // The program ends and starts again: everything in memory is gone, the
    // character is loaded from the file and the trading post opens anew.
    void Restart() {
        Trade().Reset();
        Online().Reset();
        Trade().InstallHandlers();
        Online().SetView(&view);
        Online().SetSocketControl(&socket);
        socket.state = ISocketControl::kConnected;
        player = fixture.Db().Player_Get(player->PlayerNum());
        CurrentPlayer() = player;
        Trade().SetView(&tv);
    }
};

TEST_F(SaleTest, APriceBelowTheMinimumOrAWorthlessItemIsRefusedWithNothingChanged) {
    const Int32 sword = Carry(Sword);  // worth 25: minimum 12
    const Int32 rock = Carry(Rock);    // worth 0
    struct Case {
        Int32 item;
        const char* price;
        QString line;
        Int32 color;
    } cases[] = {
        {sword, "11", QStringLiteral("You must select a price that is greater then the minimum value."), online::Green},
        {sword, "", QStringLiteral("You must select a price that is greater then the minimum value."), online::Green},
        {rock, "5", QStringLiteral("You cannot submit quest items or corpses."), online::Green},
        {sword, "99999999999", QStringLiteral("The price is too high."), online::Red},
    };
    for (const Case& c : cases) {
        Offer(c.item, QString::fromLatin1(c.price));
        EXPECT_TRUE(tv.Has(c.line, c.color)) << c.price;
    }
    tv.selected[TradeList::Inv] = -1;
    Trade().cmdSubmit_Click();
    EXPECT_TRUE(tv.Has(QStringLiteral("Please Select at Item"), online::Red));
    tv.ClearList(TradeList::Inv);
    tv.AddLine(TradeList::Inv, QStringLiteral("None"), -1);
    tv.SelectLine(TradeList::Inv, 0);
    Trade().cmdSubmit_Click();
    EXPECT_TRUE(tv.Has(QStringLiteral("There are no items in your inventory."), online::Red));
    player->SetOnlineID(0);
    Offer(sword, QStringLiteral("12"));
    EXPECT_TRUE(tv.Has(QStringLiteral("This player has not been uploaded into the online database. You must do so "
                                      "before using this option."),
                       online::White));

    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(StoredItems(), QList<Int32>({sword, rock}));
    EXPECT_EQ(Trade().TempItem->ItemNum(), 0);
}

TEST_F(SaleTest, ASaleAtTheMinimumMarksTheRowAndSavesBeforeTheRequest) {
    const Int32 sword = Carry(Sword);
    const Int32 cap = Carry(Cap);
    ASSERT_EQ(player->Equip_Item(sword), 1);
    const Int16 damage = player->Damage();
    fixture.Db().Player_Update(player);
    std::vector<Int32> offeredAtSend;
    QList<Int32> storedAtSend;
    socket.onSend = [&] {
        offeredAtSend = Offered();
        storedAtSend = StoredItems();
    };
    Offer(sword, QStringLiteral("12"), QStringLiteral("well kept"));
    EXPECT_EQ(LastSent(), QStringLiteral("30|57|10|1|1|0|12|1|well kept|EOF|"));
    EXPECT_EQ(offeredAtSend, std::vector<Int32>{sword});
    EXPECT_EQ(storedAtSend, QList<Int32>{cap});
    EXPECT_NE(player->Damage(), damage);  // unequipped first
    EXPECT_EQ(tv.Texts(TradeList::Inv), QStringList{QStringLiteral("Cap")});
    EXPECT_EQ(tv.enabled.value(QStringLiteral("cmdSubmit"), true), false);
    EXPECT_EQ(Trade().TempItem->ItemNum(), sword);

    Arrive("30|#S|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("Item is submitted to the online database."), online::White));
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(StoredItems(), QList<Int32>{cap});
    EXPECT_EQ(Trade().TempItem->ItemNum(), 0);
    EXPECT_TRUE(tv.enabled.value(QStringLiteral("cmdSubmit")));
}

TEST_F(SaleTest, EachAnswerToASaleDecidesWhereTheItemIs) {
    struct Case {
        QByteArray reply;
        QString line;
        bool back;     // the character carries it again
        bool offered;  // still on offer
    } cases[] = {
        {"30|#F1|EOF|", QStringLiteral("You have reached your limit on sale items."), true, false},
        {"30|#F2|EOF|",
         QStringLiteral("This player has not been uploaded into the online database. You must do so before using "
                        "this option."),
         true, false},
        {"30|#F|EOF|", QString(), false, true},
    };
    for (const Case& c : cases) {
        const Int32 cap = Carry(Cap);
        Offer(cap, QStringLiteral("3"));
        tv.lines.clear();
        Arrive(c.reply);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(tv.Has(c.line, online::White)) << c.reply.constData();
        }
        EXPECT_EQ(StoredItems().contains(cap), c.back) << c.reply.constData();
        EXPECT_EQ(player->Find_Inventory_Item(cap)->ItemNum() == cap, c.back);
        const auto& lines = tv.lists[TradeList::Inv];
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.data == cap; }), c.back);
        EXPECT_EQ(Offered() == std::vector<Int32>{cap}, c.offered) << c.reply.constData();
        EXPECT_TRUE(tv.enabled.value(QStringLiteral("cmdSubmit")));
        if (c.offered) fixture.Db().Item_Offer_Close(cap, player);
    }
}

TEST_F(SaleTest, ASaleLeftUnansweredIsSettledByTheOwnListingsAtTheNextOpening) {
    // Listed before the answer was lost: the item stays sold, once. Not
    // listed: it comes back, once. A refusal names no listing: the item stays
    // on offer (given back, it could be sold as well) and the next opening
    // asks again.
    const struct {
        const char* what;
        const char* reply;
        bool carried, offered;
    } cases[] = {
        {"listed", "31|#S|1|10|1|1|0|20|d1|5|#NS||EOF|", false, false},
        {"not listed", "31|#S|0|EOF|", true, false},
        {"refused", "31|#F|EOF|", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Int32 sword = Carry(Sword);
        Offer(sword, QStringLiteral("20"));
        ASSERT_EQ(Offered(), std::vector<Int32>{sword});
        Restart();
        EXPECT_EQ(player->Find_Inventory_Item(sword)->ItemNum(), -1);
        Trade().Form_Load();
        EXPECT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
        Arrive(c.reply);
        EXPECT_EQ(Offered(), c.offered ? std::vector<Int32>{sword} : std::vector<Int32>{});
        const int carried = player->Find_Inventory_Item(sword)->ItemNum() == sword ? 1 : 0;
        EXPECT_EQ(carried, c.carried ? 1 : 0);
        EXPECT_EQ(StoredItems().count(sword), c.carried ? 1 : 0);
        const auto sent = socket.sent.size();
        Trade().Form_Load();
        if (c.offered) {
            // Asked again; a list without it gives it back, once.
            EXPECT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
            Arrive("31|#S|0|EOF|");
            EXPECT_TRUE(Offered().empty());
            EXPECT_EQ(player->Find_Inventory_Item(sword)->ItemNum(), sword);
            EXPECT_EQ(StoredItems().count(sword), 1);
        } else {
            // A second opening has nothing left to settle.
            EXPECT_EQ(socket.sent.size(), sent);
        }
        // The next case starts from an empty inventory.
        if (player->Find_Inventory_Item(sword)->ItemNum() == sword) {
            player->Remove_Inventory_Item(sword);
            fixture.Db().Item_Delete(sword, player);
        }
    }
}

// A sale of an item alike to one the character has listed already (unsold,
// or sold with its price waiting), its answer lost before or after the
// server stored it; the next visit, in the same run or after a restart,
// tells its listing from the older one: the item is listed or back, once.
TEST_F(SaleTest, ASaleBesideAnAlikeListingIsSettledByItsOwnListing) {
    const QByteArray older[] = {"10|1|1|0|30|d0|3|#NS||", "10|1|1|0|30|d0|3|d1||"};  // the sword listed before
    const QByteArray made = "10|1|1|0|20|d2|5|#NS||";                                // the sale's own listing
    for (const QByteArray& old : older)
        for (const bool stored : {false, true})
            for (const bool restart : {false, true}) {
                SCOPED_TRACE(std::string(old.constData()) + (stored ? " stored" : " not stored") +
                             (restart ? ", after a restart" : ", in the same run"));
                const Int32 sword = Carry(Sword);
                Offer(sword, QStringLiteral("20"), {}, "31|#S|1|" + old + "EOF|");
                ASSERT_EQ(LastSent().left(3), QStringLiteral("30|"));
                ASSERT_EQ(Offered(), std::vector<Int32>{sword});
                // The answer never comes.
                Online().Disconnect();
                socket.state = ISocketControl::kConnected;
                if (restart) Restart();
                socket.sent.clear();
                Trade().Form_Load();
                ASSERT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
                Arrive("31|#S|" + QByteArray(stored ? "2|" : "1|") + old + (stored ? made : QByteArray()) + "EOF|");
                EXPECT_TRUE(Offered().empty());
                const bool carried = player->Find_Inventory_Item(sword)->ItemNum() == sword;
                EXPECT_EQ(carried, !stored);
                EXPECT_EQ(StoredItems().count(sword), stored ? 0 : 1);
                // Nothing is left to settle.
                socket.sent.clear();
                Trade().Form_Load();
                EXPECT_TRUE(socket.sent.empty());
                if (carried) {
                    player->Remove_Inventory_Item(sword);
                    fixture.Db().Item_Delete(sword, player);
                }
            }
}

// The program killed at any moment of a sale beside an alike listing: the
// next start finds the item carried, or on offer with the listings known
// before its request; its visit gives it back or finds it listed, once.
TEST_F(SaleTest, ASaleKilledAtAnyMomentIsSettledByItsOwnListing) {
    const QByteArray older = "10|1|1|0|30|d0|3|#NS||";
    const struct {
        const char* point;
        bool answered;  // the server stored it and said so before the kill
    } cases[] = {
        {"Item_Offer.row", false},
        {"Player_Update.row", false},
        {"Player_Update.items", false},
        {"Item_Offer_Close.row", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        const Int32 sword = Carry(Sword);
        const int status = crashfx::Crash_At(c.point, [&] {
            Offer(sword, QStringLiteral("20"), {}, "31|#S|1|" + older + "EOF|");
            if (c.answered) Arrive("30|#S|EOF|");
        });
        ASSERT_EQ(status, crashfx::Crashed);
        Restart();
        const auto offers = fixture.Db().Offered_Items(player);
        const bool carried = player->Find_Inventory_Item(sword)->ItemNum() == sword;
        ASSERT_NE(carried, !offers.empty());
        if (!offers.empty()) {
            EXPECT_TRUE(offers[0].Known);
            EXPECT_EQ(offers[0].KnownListings, std::vector<Int32>{3});
        }
        if (!offers.empty()) {
            socket.sent.clear();
            Trade().Form_Load();
            ASSERT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
            Arrive("31|#S|" + QByteArray(c.answered ? "2|" : "1|") + older +
                   (c.answered ? QByteArray("10|1|1|0|20|d2|5|#NS||") : QByteArray()) + "EOF|");
        }
        EXPECT_TRUE(Offered().empty());
        EXPECT_EQ(player->Find_Inventory_Item(sword)->ItemNum() == sword, !c.answered);
        EXPECT_EQ(StoredItems().count(sword), c.answered ? 0 : 1);
        if (!c.answered) {
            player->Remove_Inventory_Item(sword);
            fixture.Db().Item_Delete(sword, player);
        }
    }
}

// The own listings a sale is told apart by are those answered after every
// earlier sale went out: a list asked for before a sale does not know that
// sale's listing, so the next sale asks again.
TEST_F(SaleTest, ASaleKnowsTheListingsOfEverySaleBeforeIt) {
    const Int32 sword = Carry(Sword), cap = Carry(Cap);
    Trade().cmdRefresh_MyItems_Click();
    Arrive("31|#S|0|EOF|");
    Trade().cmdRefresh_MyItems_Click();  // answered after the sale below went out
    socket.sent.clear();
    Offer(sword, QStringLiteral("20"));
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(LastSent().left(3), QStringLiteral("30|"));  // the list known is current: at once
    Arrive("31|#S|0|EOF|");
    Arrive("30|#S|EOF|");
    socket.sent.clear();
    Offer(cap, QStringLiteral("3"), {}, "31|#S|1|10|1|1|0|20|d2|5|#NS||EOF|");
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(socket.Sent(0, key), QStringLiteral("31|57|EOF|"));
    EXPECT_EQ(socket.Sent(1, key).left(3), QStringLiteral("30|"));
    ASSERT_EQ(fixture.Db().Offered_Items(player).size(), 1u);
    EXPECT_EQ(fixture.Db().Offered_Items(player)[0].KnownListings, std::vector<Int32>{5});
    // A refused list sells nothing.
    Arrive("30|#S|EOF|");
    const Int32 again = Carry(Cap);
    Offer(again, QStringLiteral("3"), {}, "31|#F|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("Your listings could not be read: nothing was sold."), online::Red));
    EXPECT_EQ(player->Find_Inventory_Item(again)->ItemNum(), again);
    EXPECT_TRUE(Offered().empty());
    EXPECT_TRUE(tv.enabled.value(QStringLiteral("cmdSubmit")));
}

// An offer left by an older build knows no listings: beside an alike
// listing it cannot be told apart and stays on offer; once none is left,
// it comes back.
TEST_F(SaleTest, AnOfferThatKnowsNoListingsWaitsWhileAlikeListingsRemain) {
    const Int32 sword = Carry(Sword);
    Offer(sword, QStringLiteral("20"));
    fixture.Db().Conn().Execute(QStringLiteral("DELETE FROM pending_offers"));
    Online().Disconnect();
    socket.state = ISocketControl::kConnected;
    Trade().Form_Load();
    Arrive("31|#S|1|10|1|1|0|30|d0|3|#NS||EOF|");
    EXPECT_EQ(Offered(), std::vector<Int32>{sword});
    EXPECT_TRUE(tv.Has(QStringLiteral("An item offered earlier cannot be told apart from your listings of its kind; it "
                                      "stays on offer until a later visit can tell."),
                       online::White));
    Trade().Form_Load();
    Arrive("31|#S|1|12|1|1|0|3|d0|4|#NS||EOF|");
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(player->Find_Inventory_Item(sword)->ItemNum(), sword);
}

TEST_F(SaleTest, ABoughtOrReclaimedItemLeavesAPendingSaleAlone) {
    const Int32 sword = Carry(Sword);
    Offer(sword, QStringLiteral("20"));
    auto bought = fixture.Db().Item_Make(Cap, 1, 1);
    Trade().Restore_Item(bought);
    EXPECT_EQ(Trade().TempItem->ItemNum(), sword);
    EXPECT_EQ(Offered(), std::vector<Int32>{sword});
    EXPECT_EQ(Stored()->Inventory_Count(), 1);
    // The sale's own item: it comes back and the sale is over.
    Trade().Restore_Item(Trade().TempItem);
    EXPECT_EQ(Trade().TempItem->ItemNum(), 0);
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(Stored()->Inventory_Count(), 2);
}

// A trade the server could not serve (its store failed) is told in the
// server's words; the usual refusals keep their own lines. A refused offer
// was not listed: the own listings show it, and the item comes back.
TEST_F(SaleTest, ATradeTheServerCouldNotServeSaysWhy) {
    const QString cause =
        QStringLiteral("The server could not store this just now; nothing was changed. Please try again later.");
    const QByteArray refused = "|#F|The server could not store this just now; nothing was changed. Please try again "
                               "later.|EOF|";
    const QString gone = QStringLiteral("This item not found in database.");
    auto buy = [this] {
        Online().Send_Request(32, {});
        Arrive("32|#S|1|10|1|1|0|50|d1|21|#NS|n1|90|moss|EOF|");
        tv.Choose(TradeList::Weapons, 1);
        Trade().cmdBuyItem_Click();
        EXPECT_EQ(player->Gold(), 50);
    };
    auto reclaim = [this] {
        Online().Send_Request(31, {});
        Arrive("31|#S|1|10|1|1|0|40|d1|7|#NS|n|EOF|");
        tv.Choose(TradeList::MyItems, 1);
        Trade().cmdReturn_Click();
    };
    Int32 cap = 0;
    auto offer = [this, &cap] {
        cap = Carry(Cap);
        Offer(cap, QStringLiteral("3"));
    };
    const struct {
        const char* what;
        std::function<void()> ask;
        QByteArray reply;
        QString line;
        bool offered = false;
    } cases[] = {
        {"a purchase the store refused", buy, "35" + refused, cause},
        {"a purchase of a listing gone", buy, "35|#F|EOF|", gone},
        {"a reclaim the store refused", reclaim, "34" + refused, cause},
        {"a reclaim of a listing gone", reclaim, "34|#F|EOF|", gone},
        {"an offer the store refused", offer, "30" + refused, cause, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetGold(100);
        fixture.Db().Player_Update(player);
        c.ask();
        tv.lines.clear();
        const std::size_t sent = socket.sent.size();
        Arrive(c.reply);
        ASSERT_FALSE(tv.lines.empty());
        EXPECT_EQ(tv.lines.front().text, c.line);
        EXPECT_EQ(tv.lines.front().color, online::Red);
        EXPECT_FALSE(tv.Has(c.line == cause ? gone : cause, online::Red));
        // Nothing waits for it any more, and what it paid came back.
        EXPECT_TRUE(fixture.Db().Trades_Waiting(player).empty());
        EXPECT_EQ(player->Gold(), 100);
        EXPECT_EQ(Stored()->Gold(), 100);
        if (c.offered) {
            ASSERT_EQ(socket.sent.size(), sent + 1);
            EXPECT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
            EXPECT_EQ(Offered(), std::vector<Int32>{cap});
            Arrive("31|#S|0|EOF|");
            EXPECT_TRUE(Offered().empty());
            EXPECT_TRUE(StoredItems().contains(cap));
            EXPECT_EQ(player->Find_Inventory_Item(cap)->ItemNum(), cap);
        }
    }
}

class BuyTest : public TradeTest {
protected:
    // One weapon and one armour listing on their tabs, sold by character 90.
    void SetUp() override {
        TradeTest::SetUp();
        Online().Send_Request(32, {});
        Arrive("32|#S|1|10|1|1|0|50|d1|21|#NS|n1|90|moss|EOF|");
        Online().Send_Request(33, {});
        Arrive("33|#S|1|12|1|1|0|50|d1|22|#NS|n1|90|moss|EOF|");
        tv.Choose(TradeList::Weapons, 1);
        tv.Choose(TradeList::Armor, 1);
        socket.sent.clear();
    }
};

TEST_F(BuyTest, PaymentComesFromGoldThenBankOrIsRefused) {
    struct Case {
        Int32 gold, bank;
        bool bought;
        Int32 goldAfter, bankAfter;
    } cases[] = {
        {60, 0, true, 10, 0}, {50, 0, true, 0, 0}, {30, 100, true, 0, 80},
        {30, 20, true, 0, 0}, {30, 10, false, 30, 10}, {0, 49, false, 0, 49},
    };
    for (const Case& c : cases) {
        player->SetGold(c.gold);
        player->SetBankGold(c.bank);
        tv.lines.clear();
        socket.sent.clear();
        Trade().cmdBuyItem_Click();
        EXPECT_EQ(player->Gold(), c.goldAfter) << c.gold << " " << c.bank;
        EXPECT_EQ(player->BankGold(), c.bankAfter) << c.gold << " " << c.bank;
        if (c.bought) {
            EXPECT_EQ(Stored()->Gold(), c.goldAfter);
            EXPECT_EQ(Stored()->BankGold(), c.bankAfter);
            EXPECT_EQ(tv.Text(QStringLiteral("lblGold")), QString::number(c.goldAfter));
            EXPECT_EQ(LastSent(), QStringLiteral("35|57|21|EOF|"));
            Arrive("35|#F2|EOF|");  // refused: the price comes back where it came from
            EXPECT_EQ(player->Gold(), c.gold);
            EXPECT_EQ(player->BankGold(), c.bank);
            EXPECT_EQ(Stored()->Gold(), c.gold);
        } else {
            EXPECT_TRUE(socket.sent.empty());
            EXPECT_TRUE(tv.Has(QStringLiteral("You cannot afford this item."), online::Green));
        }
    }
}

TEST_F(BuyTest, RefusalsBeforeAnythingIsPaid) {
    player->SetGold(500);
    // A seller of this installation, for weapons as for armour.
    auto local = std::make_shared<clsPlayer>();
    local->SetPlayerName(QStringLiteral("Moss"));
    local->SetOnlineID(90);
    local->SetPlayerNum(fixture.Db().Player_Update(local));
    Trade().cmdBuyItem_Click();
    Trade().cmdBuy2_Click();
    EXPECT_EQ(std::count_if(tv.lines.begin(), tv.lines.end(),
                            [](const PrintedLine& l) { return l.text == QLatin1String("You cannot trade with characters locally."); }),
              2);
    local->SetOnlineID(91);
    fixture.Db().Player_Update(local);
    player->SetOnlineID(0);
    fixture.Db().Player_Update(player);
    Trade().cmdBuyItem_Click();
    EXPECT_TRUE(tv.Has(QStringLiteral("This player has not been uploaded into the online database. You must do so "
                                      "before using this option."),
                       online::White));
    tv.selected[TradeList::Weapons] = -1;
    Trade().cmdBuyItem_Click();
    EXPECT_TRUE(tv.Has(QStringLiteral("Select an Item."), online::Green));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_EQ(player->Gold(), 500);
}

TEST_F(BuyTest, ABoughtItemIsRebuiltFromTheReply) {
    player->SetGold(500);
    Trade().cmdBuy2_Click();
    Arrive("35|#S1|12|2|3|2.5|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("Item bought."), online::White));
    ASSERT_EQ(Stored()->Inventory_Count(), 1);
    const auto item = Stored()->Get_All_Inventory_Item()[0];
    EXPECT_EQ(item->TypeNum(), Cap);
    EXPECT_EQ(item->PrefixNum(), 2);
    EXPECT_EQ(item->SuffixNum(), 3);
    EXPECT_EQ(item->Use_Charge(), 2);  // half to even
    EXPECT_EQ(player->Gold(), 450);

    for (const QByteArray& reply : {QByteArray("35|#F3|EOF|"), QByteArray("35|#F9|EOF|")}) {
        Trade().cmdBuy2_Click();
        Arrive(reply);
        EXPECT_EQ(player->Gold(), 450) << reply.constData();
    }
    EXPECT_TRUE(tv.Has(QStringLiteral("This item not found in database."), online::Red));
}

TEST_F(BuyTest, AnAnswerThatMakesNoItemGivesThePriceBack) {
    struct Case {
        QByteArray reply;
        QString line;
    } cases[] = {
        {"35|#S1|777|1|1|0|EOF|", QStringLiteral("The item of listing 22 is of a kind this game does not know; nothing was added.")},
        {"35|#S1|twelve|1|1|0|EOF|", QStringLiteral("The answer for listing 22 could not be read; nothing was added.")},
        {"35|#S1|12|1|EOF|", QStringLiteral("The answer for listing 22 could not be read; nothing was added.")},
    };
    for (const Case& c : cases) {
        player->SetGold(30);
        player->SetBankGold(100);  // 30 from the purse, 20 from the bank
        fixture.Db().Player_Update(player);
        tv.lines.clear();
        Trade().cmdBuy2_Click();
        ASSERT_EQ(Stored()->BankGold(), 80);
        Arrive(c.reply);
        EXPECT_TRUE(tv.Has(c.line, online::Red)) << c.reply.constData();
        EXPECT_TRUE(tv.Has(QStringLiteral("The price of 50 gold was given back."), online::White)) << c.reply.constData();
        EXPECT_EQ(Stored()->Gold(), 30);
        EXPECT_EQ(Stored()->BankGold(), 100);
        EXPECT_EQ(tv.Text(QStringLiteral("lblGold")), QStringLiteral("30"));
        EXPECT_EQ(Stored()->Inventory_Count(), 0);
    }
}

// A bought item comes even beyond the carry limit, so a purchase is refused
// once what the character carries and what it is buying fill the limit
// (strength 10: 30 items).
TEST_F(BuyTest, APurchaseIsRefusedOnceWhatIsCarriedAndBeingBoughtFillsTheCarryLimit) {
    for (int i = 0; i < 29; ++i) Carry(Sword);
    player->SetGold(500);
    fixture.Db().Player_Update(player);
    const QString full = QStringLiteral("You have too many items to carry another.");
    const auto refused = [&](void (TradeCore::*buy)()) {
        tv.lines.clear();
        socket.sent.clear();
        const Int32 gold = player->Gold();
        (Trade().*buy)();
        return socket.sent.empty() && player->Gold() == gold && tv.Has(full, online::Green);
    };

    Trade().cmdBuyItem_Click();  // 29 carried: one more fits
    EXPECT_EQ(LastSent(), QStringLiteral("35|57|21|EOF|"));
    EXPECT_TRUE(refused(&TradeCore::cmdBuy2_Click));  // 29 and one coming
    Arrive("35|#F2|EOF|");
    EXPECT_EQ(player->Gold(), 500);
    EXPECT_FALSE(refused(&TradeCore::cmdBuy2_Click));  // the one coming did not come
    EXPECT_EQ(LastSent(), QStringLiteral("35|57|22|EOF|"));
    Arrive("35|#S1|12|1|1|0|EOF|");
    EXPECT_EQ(Stored()->Inventory_Count(), 30);
    EXPECT_TRUE(refused(&TradeCore::cmdBuyItem_Click));  // 30 carried
    EXPECT_EQ(Stored()->Gold(), 450);
}

// A price given back goes into the bank by the bank's own rule, however
// the purchase ended: what the bank paid comes back up to its limit, which
// deposits may have filled meanwhile, and what passes it goes to the purse.
TEST_F(BuyTest, APriceGivenBackKeepsTheBanksLimit) {
    struct Case {
        const char* what;
        QByteArray reply;
        bool answerLost;  // asked again at the next opening
    } cases[] = {
        {"sold already", "35|#F2|EOF|", false},
        {"not uploaded", "35|#F3|EOF|", false},
        {"not found", "35|#F|EOF|", false},
        {"an item this game does not know", "35|#S1|777|1|1|0|EOF|", false},
        {"refused when asked again", "35|#F|EOF|", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetGold(30);
        player->SetBankGold(100);  // 30 from the purse, 20 from the bank
        fixture.Db().Player_Update(player);
        tv.lines.clear();
        Trade().cmdBuy2_Click();
        ASSERT_EQ(Stored()->Gold(), 0);
        ASSERT_EQ(Stored()->BankGold(), 80);
        if (c.answerLost) {
            Online().Disconnect();
            socket.state = ISocketControl::kConnected;
        }
        // Meanwhile the bank has filled up to 10 below its limit.
        player->SetBankGold(rules::kBankLimit - 10);
        fixture.Db().Player_Update(player);
        if (c.answerLost) {
            socket.sent.clear();
            Trade().Form_Load();
            ASSERT_EQ(LastSent(), QStringLiteral("35|57|22|EOF|"));
        }
        Arrive(c.reply);
        EXPECT_TRUE(tv.Has(QStringLiteral("The price of 50 gold was given back."), online::White));
        EXPECT_EQ(player->BankGold(), rules::kBankLimit);
        EXPECT_EQ(player->Gold(), 40);
        EXPECT_EQ(Stored()->BankGold(), rules::kBankLimit);
        EXPECT_EQ(Stored()->Gold(), 40);
        EXPECT_EQ(tv.Text(QStringLiteral("lblGold")), QStringLiteral("40"));
        EXPECT_TRUE(fixture.Db().Trades_Waiting(player).empty());
    }
}

TEST_F(SaleTest, AfterALostConnectionEachAnswerSettlesItsOwnRequest) {
    const Int32 sword = Carry(Sword), cap = Carry(Cap);
    player->SetGold(200);
    Online().Send_Request(32, {});
    Arrive("32|#S|2|10|1|1|0|80|d1|21|#NS|n1|90|moss|10|1|1|0|10|d1|23|#NS|n1|90|moss|EOF|");
    // A sale and an 80-gold purchase go out; the connection ends unanswered.
    Offer(sword, QStringLiteral("20"));
    tv.Choose(TradeList::Weapons, 1);
    Trade().cmdBuyItem_Click();
    ASSERT_EQ(player->Gold(), 120);
    Online().Disconnect();
    socket.state = ISocketControl::kConnected;

    // On the next connection: a sale confirmed and a 10-gold purchase refused.
    Offer(cap, QStringLiteral("3"));
    tv.Choose(TradeList::Weapons, 2);
    Trade().cmdBuyItem_Click();
    ASSERT_EQ(player->Gold(), 110);
    Arrive("30|#S|EOF|");
    Arrive("35|#F2|EOF|");
    EXPECT_EQ(player->Gold(), 120);  // its own 10, not the lost 80
    EXPECT_EQ(Stored()->Gold(), 120);
    EXPECT_EQ(Offered(), std::vector<Int32>{sword});  // the cap's row went, the sword waits

    // The next opening settles both: the sword is not listed and comes
    // back; the purchase asked again had gone through.
    socket.sent.clear();
    Trade().Form_Load();
    ASSERT_EQ(socket.sent.size(), 2u);
    EXPECT_EQ(socket.Sent(0, key), QStringLiteral("31|57|EOF|"));
    EXPECT_EQ(socket.Sent(1, key), QStringLiteral("35|57|21|EOF|"));
    Arrive("31|#S|1|12|1|1|0|3|d1|30|#NS||EOF|");
    Arrive("35|#F2|#S1|10|1|1|0|EOF|");
    EXPECT_TRUE(Offered().empty());
    EXPECT_EQ(Stored()->Gold(), 120);
    QStringList kinds;
    for (const auto& i : Stored()->Get_All_Inventory_Item()) kinds << QString::number(i->TypeNum());
    EXPECT_EQ(kinds, (QStringList{QString::number(Sword), QString::number(Sword)}));
    // Nothing is left to ask again.
    socket.sent.clear();
    Trade().Form_Load();
    EXPECT_TRUE(socket.sent.empty());
}

TEST_F(TradeTest, AReclaimBringsTheItemBackOrPaysThePriceOnce) {
    Online().Send_Request(31, {});
    Arrive("31|#S|2|10|1|1|0|40|d1|7|#NS|n|12|1|1|0|150|d2|8|d3|n|EOF|");
    tv.selected[TradeList::MyItems] = -1;
    Trade().cmdReturn_Click();
    EXPECT_TRUE(tv.Has(QStringLiteral("Select an Item."), online::Green));
    EXPECT_TRUE(socket.sent.size() == 1);

    tv.Choose(TradeList::MyItems, 1);
    Trade().cmdReturn_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("34|57|7|EOF|"));
    Arrive("34|#S1|10|1|1|0|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("Item returned to player inventory."), online::White));
    EXPECT_EQ(LastSent(), QStringLiteral("31|57|EOF|"));
    EXPECT_EQ(Stored()->Inventory_Count(), 1);
    Arrive("31|#S|1|12|1|1|0|150|d2|8|d3|n|EOF|");

    tv.Choose(TradeList::MyItems, 1);
    Trade().cmdReturn_Click();
    Arrive("34|#S2|150|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("Cash recieved for sale."), online::White));
    EXPECT_EQ(player->Gold(), 250);
    EXPECT_EQ(Stored()->Gold(), 250);
    EXPECT_EQ(tv.Text(QStringLiteral("lblGold")), QStringLiteral("250"));
    Trade().cmdReturn_Click();
    Arrive("34|#F2|EOF|");
    EXPECT_TRUE(tv.Has(QStringLiteral("This item has been claimed already."), online::Red));
    EXPECT_EQ(player->Gold(), 250);
}

// The price of a sale paid out to a purse that cannot hold it: the player
// is told so in words, nothing of the purse or the file changes, and the
// price waits on the server for a later visit.
TEST_F(TradeTest, APriceThePurseCannotHoldIsToldInWordsAndWaits) {
    Online().Send_Request(31, {});
    Arrive("31|#S|1|12|1|1|0|150|d2|8|d3|n|EOF|");
    player->SetGold(std::numeric_limits<Int32>::max() - 100);
    ASSERT_NE(fixture.Db().Player_Update(player), -1);
    ScriptedBoxes boxes;
    tv.Choose(TradeList::MyItems, 1);
    Trade().cmdReturn_Click();
    Arrive("34|#S2|150|EOF|");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, purse::FullWords());
    EXPECT_EQ(player->Gold(), std::numeric_limits<Int32>::max() - 100);
    EXPECT_EQ(Stored()->Gold(), std::numeric_limits<Int32>::max() - 100);
    EXPECT_FALSE(tv.Has(QStringLiteral("Cash recieved for sale."), online::White));
    for (const auto& line : tv.lines) EXPECT_FALSE(line.text.contains(QStringLiteral("Overflow"))) << line.text.toStdString();
}

}  // namespace

namespace {
// A listing whose purchase or reclaim still waits for a lost answer is not
// asked for again: once the first was settled, the second's answer would
// hand the listing over a second time.
TEST_F(TradeTest, AListingWaitingForALostAnswerIsNotAskedForTwice) {
    struct Case {
        bool buy;
        QByteArray listings, settled, refused;
        const char* sent;
        Int32 goldPaid;
    } cases[] = {
        {true, "32|#S|1|10|1|1|0|50|d1|21|#NS|n1|90|moss|EOF|", "35|#F2|#S1|10|1|1|0|EOF|", "35|#F2|EOF|",
         "35|57|21|EOF|", 50},
        {false, "31|#S|1|10|1|1|0|40|d1|7|#NS|n|EOF|", "34|#F2|#S1|10|1|1|0|EOF|", "34|#F2|EOF|", "34|57|7|EOF|", 0},
    };
    player->SetGold(200);
    fixture.Db().Player_Update(player);
    int carried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        auto ask = [&] {
            Online().Send_Request(c.buy ? 32 : 31, {});
            Arrive(c.listings);
            tv.Choose(c.buy ? TradeList::Weapons : TradeList::MyItems, 1);
            socket.sent.clear();
            tv.lines.clear();
            if (c.buy)
                Trade().cmdBuyItem_Click();
            else
                Trade().cmdReturn_Click();
        };
        const Int32 gold = Stored()->Gold();
        ask();
        Online().Disconnect();
        socket.state = ISocketControl::kConnected;
        ask();
        EXPECT_TRUE(socket.sent.empty());
        EXPECT_TRUE(tv.Has(QStringLiteral("This item still waits for the answer to an earlier request."), online::Red));
        EXPECT_EQ(Stored()->Gold(), gold - c.goldPaid);

        // The next opening asks once; once settled, the listing may be asked for again.
        socket.sent.clear();
        Trade().Form_Load();
        ASSERT_EQ(socket.sent.size(), 1u);
        EXPECT_EQ(LastSent(), QString::fromLatin1(c.sent));
        Arrive(c.settled);
        EXPECT_EQ(Stored()->Inventory_Count(), ++carried);
        ask();
        EXPECT_EQ(LastSent(), QString::fromLatin1(c.sent));
        Arrive(c.refused);
        EXPECT_EQ(Stored()->Gold(), gold - c.goldPaid);
        EXPECT_EQ(Stored()->Inventory_Count(), carried);
        EXPECT_TRUE(fixture.Db().Trades_Waiting(player).empty());
    }
}
}  // namespace

namespace {
// The trading post's own writes on a full disk: a purchase, a sale and a
// reclaim the data file refuses are told once, in the file's plain words,
// send nothing to the server and leave the character as it was.
class FullDiskTrade : public BuyTest {
protected:
    FullDisk disk;  // installed before the fixture opens the data file
    QString Holdings() {
        QString t = QStringLiteral("%1/%2").arg(player->Gold()).arg(player->BankGold());
        for (const auto& i : player->Get_All_Inventory_Item()) t += QStringLiteral(" %1").arg(i->ItemNum());
        t += QStringLiteral(" stored %1/%2").arg(Stored()->Gold()).arg(Stored()->BankGold());
        for (Int32 n : StoredItems()) t += QStringLiteral(" %1").arg(n);
        t += QStringLiteral(" offered %1 waiting %2")
                 .arg(fixture.Db().Offered_Items(player).size())
                 .arg(fixture.Db().Trades_Waiting(player).size());
        return t;
    }
};

TEST_F(FullDiskTrade, EachLocalWriteRefusedIsToldOnceAndSendsNothing) {
    player->SetGold(500);
    const Int32 sword = Carry(Sword);
    Online().Send_Request(31, {});
    Arrive("31|#S|1|10|1|1|0|40|d1|7|#NS|n|EOF|");  // the character's own listing
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* line;  // the window's own line for a refusal, not to be printed as well
    };
    const Case cases[] = {
        {"a purchase", [] { Trade().cmdBuyItem_Click(); }, "The purchase could not be stored: nothing was sent."},
        {"a sale",
         [&] {
             Trade().Reload_All();
             tv.Choose(TradeList::Inv, sword);
             Trade().lstInv_Click();
             tv.texts[QStringLiteral("txtValue")] = QStringLiteral("12");
             Trade().cmdSubmit_Click();
             // The sale asks for the own listings first.
             if (!socket.sent.empty() && LastSent() == QStringLiteral("31|57|EOF|"))
                 Arrive("31|#S|1|10|1|1|0|40|d1|7|#NS|n|EOF|");
         },
         "There error removing item from inventory, submission failed."},
        {"a reclaim",
         [&] {
             tv.Choose(TradeList::MyItems, 1);
             Trade().cmdReturn_Click();
         },
         "The reclaim could not be stored: nothing was sent."},
    };
    ScriptedBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = Holdings();
        socket.sent.clear();
        tv.lines.clear();
        boxes.Clear();
        disk.Fill(QFileInfo(fixture.Path()).absolutePath());
        c.act();
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("The data file could not be written: the disk is full. Nothing was changed."));
        EXPECT_FALSE(tv.Has(QString::fromLatin1(c.line), online::Red));
        // Nothing that trades went out.
        for (std::size_t i = 0; i < socket.sent.size(); ++i)
            EXPECT_EQ(socket.Sent(i, key), QStringLiteral("31|57|EOF|"));
        EXPECT_GT(disk.Refused(), 0);
        disk.Free();
        EXPECT_EQ(Holdings(), before);
    }
}
}  // namespace
