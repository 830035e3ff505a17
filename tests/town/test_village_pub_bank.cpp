/*
 * Drives the village's pub and bank through the harness's controls and checks what the player
 * sees, pays and keeps. Before each test the Pub fixture loads the village and opens the pub. Its
 * Drink helper selects a list row, clicks buy and returns the printed line. The Bank fixture plugs
 * a FakeBankView into the village before Load, so the dialog's question, amount and open state can
 * be read, and it unplugs the view in TearDown. Most bank tests type into BankText and call
 * cmdOK_Click directly, as the dialog's OK button would.
 */
#include "village_env.h"

namespace {

using namespace villagefx;
const QString kPub = QStringLiteral("lstPub");

class Pub : public VillageTest {
protected:
    void SetUp() override {
        VillageTest::SetUp();
        Load();
        Click("cmdPub");
    }
    // Drinks row `row` once; the line it printed.
    QString Drink(int row) {
        controls.SetListIndex(kPub, row);
        Click("cmbBuyDrink");
        return LastLine();
    }
};

TEST_F(Pub, TheMenuListsEveryDrinkAtItsPriceAndChargesThreeQuarters) {
    ASSERT_EQ(controls.ListCount(kPub), 21);
    EXPECT_EQ(controls.List(kPub, 0), QStringLiteral("Northman's Beer\tPrice : 10"));
    EXPECT_EQ(controls.List(kPub, 20), QStringLiteral("GOD's Gift\tPrice : 10000"));
    // Each row's item data is what the pub charges: three quarters of the listed price with the
    // fraction dropped. Northman's Beer lists 10 and charges 7 (from 7.5), and GOD's Gift lists
    // 10000 and charges 7500.
    EXPECT_EQ(Data(kPub).front(), 7);
    EXPECT_EQ(controls.ItemData(kPub, 1), 22);
    EXPECT_EQ(Data(kPub).back(), 7500);
    // The MouseMove argument is the row under the pointer, so row 4's full line becomes the
    // tooltip.
    core.Fire(kPub, QStringLiteral("MouseMove"), 4);
    EXPECT_EQ(controls.ToolTip(kPub), QStringLiteral("Orc Whiskey\tPrice : 130"));
}

TEST_F(Pub, TheDrunkLimitIsTenTimesTheLevel) {
    struct Case {
        Int16 level;
        int row;
        int accepted;
    };
    // Each case's accepted count makes the accepted drinks end exactly at level × 10, so the next
    // one is refused. Level 1 takes ten of row 0 or two of row 1, and level 10 takes one of row
    // 20.
    for (const Case c : {Case{1, 0, 10}, Case{1, 1, 2}, Case{10, 20, 1}}) {
        SCOPED_TRACE(c.row);
        player->SetLevel(c.level);
        player->SetDrunk(0);
        // The large purse keeps affordability out of the way, and drunkenness is reset because the
        // same player carries over between cases.
        SetPurse(100000, 0);
        // Only the fixed 19-character lead is compared, because the drink's name follows it.
        for (int i = 0; i < c.accepted; ++i)
            EXPECT_EQ(Drink(c.row).left(19), QStringLiteral("You wolf down your "));
        const Int32 gold = player->Gold();
        EXPECT_EQ(Drink(c.row), QStringLiteral("Drinking that much would kill you!"));
        // A refused drink costs nothing.
        EXPECT_EQ(player->Gold(), gold);
        EXPECT_EQ(player->Drunk(), c.level * 10);
    }
}

TEST_F(Pub, ADrinkIsPaidHealsToTheMaximumAndIsNamed) {
    player->SetLevel(10);
    // Beer charges 7: the 5 in the purse go first and the bank pays the other 2, leaving 0 and 8.
    SetPurse(5, 10);
    EXPECT_EQ(Drink(0), QStringLiteral("You wolf down your Northman's Beer."));
    EXPECT_EQ(player->Gold(), 0);
    EXPECT_EQ(player->BankGold(), 8);
    EXPECT_EQ(player->Hitpoints(), 5);
    // 21 is one short of the 22 charged for row 1.
    SetPurse(21, 0);
    const Int32 drunk = player->Drunk();
    EXPECT_EQ(Drink(1), QStringLiteral("You can't afford that!."));  // before the drunk test
    EXPECT_EQ(player->Drunk(), drunk);
    SetPurse(200, 0);
    player->SetDrunk(0);
    // Starting 10 below AdjHPMax shows that the drink heals all the way up.
    player->SetHitpoints(player->AdjHPMax() - 10);
    EXPECT_EQ(Drink(4), QStringLiteral("You wolf down your Orc Whiskey."));
    EXPECT_EQ(player->Hitpoints(), player->AdjHPMax());
    // Orc Whiskey lists 130, and three quarters of it is 97.5, charged as 97.
    EXPECT_EQ(player->Gold(), 200 - 97);
    // With no row selected (-1) the pub asks for a choice instead of buying.
    controls.SetListIndex(kPub, -1);
    Click("cmbBuyDrink");
    EXPECT_EQ(LastLine(), QStringLiteral("Please Select a Drink."));
}

// The bank's dialog as the rules see it.
class FakeBankView : public IBankView {
public:
    // Records what the dialog would show; open stays true until CloseBank is called.
    void ShowBank(const QString& q, const QString& a) override {
        question = q;
        amount = a;
        open = true;
    }
    void CloseBank() override { open = false; }
    QString question, amount;
    bool open = false;
};

class Bank : public VillageTest {
protected:
    void SetUp() override {
        VillageTest::SetUp();
        // The view is plugged in before Load. TearDown unplugs it because the view is a fixture
        // member and is destroyed with the fixture.
        Village().SetBankView(&view);
        Load();
    }
    void TearDown() override {
        Village().SetBankView(nullptr);
        VillageTest::TearDown();
    }
    // Reads player 1 back from the store, so checks see what was saved rather than the in-memory
    // player.
    Int32 StoredBank() { return db->Player_Get(1)->BankGold(); }
    FakeBankView view;
};

TEST_F(Bank, TheDialogAsksForTheGoldOnEachSide) {
    SetPurse(120, 3400);
    Click("cmdDeposit");
    EXPECT_TRUE(view.open);
    EXPECT_EQ(view.question, QStringLiteral("How much gold would you like to deposit?"));
    // The deposit side offers the whole purse, and the withdraw side offers the whole bank
    // balance.
    EXPECT_EQ(view.amount, QStringLiteral("120"));
    // Switching sides while the dialog is open asks again with the other side's question and
    // amount.
    Click("cmdWithdraw");
    EXPECT_EQ(view.question, QStringLiteral("How much gold would you like to withdraw?"));
    EXPECT_EQ(view.amount, QStringLiteral("3400"));
    EXPECT_FALSE(Village().TransType);
    Village().cmdCancel_Click();
    EXPECT_FALSE(view.open);
    // The bank's cap of 1000000 is shown as a label; the first two transfer cases run into it.
    EXPECT_EQ(controls.Caption(QStringLiteral("lblBankMax")), QStringLiteral("1000000 MAX"));
}

TEST_F(Bank, TransfersTheirCapAndTheirRefusals) {
    const QString exceedsBank = QStringLiteral(
        "The amount you entered exceeds the amount in your bank account.  Please enter an amount less than the "
        "amount in the bank.");
    const QString exceedsGold = QStringLiteral(
        "The amount you entered exceeds the amount of gold you have.  Please enter an amount less than that amount.");
    struct Case {
        bool deposit;
        Int32 gold, bank;
        const char* text;
        Int32 goldAfter, bankAfter;
        QString box;  // empty: the transfer is made and the dialog closes
        int icon;
    };
    // Depositing 300 into 999900 moves only the 100 that fits, so gold goes from 500 to 400, and a
    // full bank takes nothing. Withdrawals round a half to the even whole number: 12.5 gives 12
    // and 13.5 gives 14. Text with letters transfers 0. Amounts beyond 32 bits are refused as
    // exceeding the purse or the bank.
    const Case cases[] = {
        {true, 500, 999900, "300", 400, 1000000, {}, 0},
        {true, 50, 1000000, "50", 50, 1000000, {}, 0},
        {false, 0, 700, "700", 700, 0, {}, 0},
        {false, 0, 700, "12.5", 12, 688, {}, 0},
        {false, 0, 700, "13.5", 14, 686, {}, 0},
        {true, 80, 0, "0", 80, 0, {}, 0},
        {true, 80, 0, "abc", 80, 0, {}, 0},  // Enter in the box: a transfer of 0
        {true, 80, 0, "", 80, 0, QStringLiteral("Please enter an amount."), box::Icon::Information},
        {true, 80, 0, "-3", 80, 0, QStringLiteral("Please enter a positive amount."), box::Icon::Information},
        {true, 80, 0, "81", 80, 0, exceedsGold, box::Icon::Exclamation},
        {true, 80, 0, "3000000000", 80, 0, exceedsGold, box::Icon::Exclamation},
        {false, 80, 10, "11", 80, 10, exceedsBank, box::Icon::Exclamation},
        {false, 80, 10, "3000000000", 80, 10, exceedsBank, box::Icon::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetPurse(c.gold, c.bank);
        // Stores the starting purse so StoredBank is compared against a known saved value.
        db->Player_Update(player);
        Click(c.deposit ? "cmdDeposit" : "cmdWithdraw");
        // Set after the click so that this text is what OK reads.
        Village().BankText = QString::fromLatin1(c.text);
        // Cleared for each case so Count sees only the boxes raised by this OK.
        boxes.Clear();
        Village().cmdOK_Click();
        EXPECT_EQ(player->Gold(), c.goldAfter);
        EXPECT_EQ(player->BankGold(), c.bankAfter);
        // A transfer that is made is saved and redrawn. A refused one shows a single box titled
        // Enter amount, leaves the dialog open and keeps the typed text.
        if (c.box.isEmpty()) {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_FALSE(view.open);
            EXPECT_EQ(StoredBank(), c.bankAfter);
            EXPECT_EQ(controls.Text(QStringLiteral("txtBankGold")), QString::number(c.bankAfter));
            EXPECT_EQ(controls.Text(QStringLiteral("txtGold")), QString::number(c.goldAfter));
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.box);
            EXPECT_EQ(boxes.Last().title, QStringLiteral("Enter amount"));
            EXPECT_EQ(boxes.Last().icon(), c.icon);
            EXPECT_TRUE(view.open);
            EXPECT_EQ(Village().BankText, QString::fromLatin1(c.text));
        }
    }
}

TEST_F(Bank, ALetterAmountIsQueriedWhenTheBoxIsLeft) {
    Click("cmdDeposit");
    for (const char* text : {"abc", "12", ""}) {
        SCOPED_TRACE(text);
        boxes.Clear();
        Village().BankText = QString::fromLatin1(text);
        Village().txtBank_LostFocus();
        // Only letters raise a box on leaving the field; digits and an empty box stay quiet until
        // OK.
        EXPECT_EQ(boxes.Count(), QString::fromLatin1(text) == QStringLiteral("abc") ? 1u : 0u);
    }
}

TEST_F(Bank, TheDialogClosesOutsideTheVillageAndActsOnlyInAnAdventure) {
    Click("cmdDeposit");
    // Walking out of the village closes the dialog.
    Walk(QStringLiteral("North"));
    EXPECT_FALSE(view.open);
    EXPECT_FALSE(Village().BankOpen());

    Walk(QStringLiteral("South"));
    SetPurse(100, 0);
    Click("cmdDeposit");
    // After the unload the adventure is over, so OK moves no gold, shows no box and leaves the
    // dialog closed.
    core.Form_Unload();
    Village().BankText = QStringLiteral("100");
    Village().cmdOK_Click();
    EXPECT_EQ(player->BankGold(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(view.open);
}

TEST_F(Bank, ATransferAfterAHardcoreDeathStoresNothing) {
    SetPurse(100, 0);
    Click("cmdDeposit");
    // The death erases the character at once; the dialog is still open
    // until the next tick ends the adventure.
    db->Player_Delete(player->PlayerNum());
    core.HardcoreDeath = 1;
    Village().BankText = QStringLiteral("100");
    Village().cmdOK_Click();
    EXPECT_EQ(player->BankGold(), 0);
    // The deleted character stays deleted; OK does not write it back.
    EXPECT_EQ(db->Player_Get(1), nullptr);
    EXPECT_FALSE(view.open);
}

}  // namespace
