/*
 * Checks the village's payments and places through the fixture's controls and log: paying from the
 * purse and then the bank, entering and leaving the shop, temple and pub with one toggling button
 * each, refusals away from the village and in dungeon 10, the location modes, and what temple
 * entry fills in. The place tests walk kPlaces, where each row gives a button, its Location code,
 * the frame and captions shown inside, and the lines logged on entry and on leaving.
 */
#include "village_env.h"

namespace {

using namespace villagefx;

// Costs are rounded half to even: 2.5 takes 2 and 3.5 takes 4 from the purse. With 4.5 due and 2
// gold, the 4 is split between purse and bank, leaving 8 in the bank. Purse and bank together
// cover 15, so a cost of 16 cannot be paid.
TEST(VillagePaying, ThePurseThenTheBankPays) {
    struct Case {
        Int32 gold, bank;
        double cost;
        bool payable;
        Int32 goldAfter, bankAfter;
    };
    const Case cases[] = {
        {300, 1000, 500, true, 0, 800},   // the bank pays the rest
        {600, 1000, 500, true, 100, 1000},  // the purse covers it
        {7, 10, 7, true, 0, 10},          // exactly the purse
        {5, 10, 7, true, 0, 8},
        {5, 10, 15, true, 0, 0},          // exactly everything
        {5, 10, 16, false, 5, 10},
        {10, 0, 2.5, true, 8, 0},         // whole numbers half to even
        {10, 0, 3.5, true, 6, 0},
        {2, 10, 4.5, true, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cost);
        clsPlayer p;
        p.SetGold(c.gold);
        p.SetBankGold(c.bank);
        EXPECT_EQ(village::Can_Pay(p, c.cost), c.payable);
        // Pay runs only when Can_Pay agrees, so an unpayable case must leave both amounts
        // untouched.
        if (c.payable) village::Pay(p, c.cost);
        EXPECT_EQ(p.Gold(), c.goldAfter);
        EXPECT_EQ(p.BankGold(), c.bankAfter);
    }
}

struct PlaceCase {
    const char* button;
    Int16 code;
    const char* frame;
    const char* label;
    const char* leaveCaption;
    const char* entryStart;
    const char* leaveLine;
    // Whether the village line is logged before the leave line. Of the three places, only the pub
    // does so.
    bool roomFirst;
};
const PlaceCase kPlaces[] = {
    {"cmdShop", 1, "frmShop", "Shop", "Leave Shop", "You have entered the Shop.", "You leave the Shop.", false},
    {"cmdTemple", 2, "frTemple", "Temple", "Leave Temple", "You have entered the Temple.", "You leave the Temple.", false},
    {"cmdPub", 4, "frPub", "Pub", "Leave Pub", "You have entered the Mortgren Mystical Tavern.", "You leave the Pub.", true},
};
// While inside a place, the other place buttons and these actions are disabled, and only the
// place's own frame is shown.
const char* const kAllPlaces[] = {"cmdShop", "cmdTemple", "cmdPub"};
const char* const kActions[] = {"cmdAttack", "cmdTalk", "cmdGetGold", "cmdGetItem"};
const char* const kFrames[] = {"frmShop", "frTemple", "frPub", "frRoomItems", "frMonster"};

// Builds a QString from Latin-1 literal text.
QString L(const char* s) { return QString::fromLatin1(s); }

TEST_F(VillageTest, EachPlaceIsEnteredAndLeftInTheVillage) {
    Load();
    for (const PlaceCase& p : kPlaces) {
        SCOPED_TRACE(p.button);
        ClearLog();
        Click(p.button);
        EXPECT_EQ(Location, p.code);
        ASSERT_FALSE(NewLines().isEmpty());
        EXPECT_TRUE(NewLines().first().startsWith(L(p.entryStart))) << qPrintable(NewLines().first());
        // The first new line sits at the log size less the count of new lines, and it must be
        // White.
        EXPECT_EQ(core.LogLines()[core.LogLines().size() - NewLines().size()].color, village::White);
        EXPECT_EQ(controls.Caption(L(p.button)), L(p.leaveCaption));
        EXPECT_EQ(controls.Caption(QStringLiteral("lblLocation")), L(p.label));
        // Only the place's own button stays enabled, now captioned to leave.
        for (const char* b : kAllPlaces) EXPECT_EQ(controls.Enabled(L(b)), L(b) == L(p.button)) << b;
        for (const char* a : kActions) EXPECT_FALSE(controls.Enabled(L(a))) << a;
        EXPECT_TRUE(controls.Enabled(QStringLiteral("cmdClose")));
        for (const char* f : kFrames) EXPECT_EQ(controls.Visible(L(f)), L(f) == L(p.frame)) << f;
        // The sell button shows only in the shop, which is code 1.
        EXPECT_EQ(controls.Visible(QStringLiteral("cmdSell")), p.code == 1);

        ClearLog();
        Click(p.button);
        EXPECT_EQ(Location, 0);
        const QStringList lines = NewLines();
        const int leave = static_cast<int>(lines.indexOf(L(p.leaveLine)));
        const int village = static_cast<int>(lines.indexOf(QStringLiteral("You see the VILLAGE from here.")));
        ASSERT_GE(leave, 0);
        ASSERT_GE(village, 0);
        // The village line comes before the leave line for the pub alone.
        EXPECT_EQ(village < leave, p.roomFirst);
        // Every button returns to its Enter caption, made by swapping the word in its Leave
        // caption.
        for (const PlaceCase& q : kPlaces) EXPECT_EQ(controls.Caption(L(q.button)), L(q.leaveCaption).replace(QStringLiteral("Leave"), QStringLiteral("Enter")));
        EXPECT_EQ(controls.Caption(QStringLiteral("lblLocation")), QStringLiteral("Outside"));
        for (const char* f : kFrames) EXPECT_EQ(controls.Visible(L(f)), L(f) == L("frRoomItems") || L(f) == L("frMonster")) << f;
        for (const char* a : kActions) EXPECT_TRUE(controls.Enabled(L(a))) << a;
        EXPECT_FALSE(controls.Visible(QStringLiteral("cmdSell")));
        EXPECT_TRUE(controls.Enabled(QStringLiteral("cmdDeposit")));
    }
}

TEST_F(VillageTest, PlacesRefuseOutsideTheVillageAndInTheLastDungeon) {
    struct Refusal {
        const char* button;
        const char* away;
        const char* hell;
        const char* cannotLeave;
    };
    const Refusal refusals[] = {
        {"cmdShop", "You cannot enter the shop from your current location.", "There is no shop in Hell.",
         "You cannot leave the shop from your current location."},
        {"cmdTemple", "You cannot enter the temple from your current location.", "No divine presence can help you here.",
         "You cannot leave the temple from your current location."},
        {"cmdPub", "You cannot enter the Pub from your current location.", "Drinks are not served in Hell.",
         "You cannot leave the pub from your current location."},
    };
    Load();
    Walk(QStringLiteral("North"));
    // Walking north reaches location 3, away from the village, where banking is disabled too.
    EXPECT_EQ(Location, 3);
    EXPECT_FALSE(controls.Enabled(QStringLiteral("cmdDeposit")));
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.button);
        Click(r.button);
        EXPECT_EQ(LastLine(), L(r.away));
        EXPECT_EQ(Location, 3);
        // A leave caption away from the place: the place is not left.
        controls.SetCaption(L(r.button), QStringLiteral("Leave"));
        // The caption decides the direction: with Leave shown, the click tries to leave and is
        // refused with its own line.
        Click(r.button);
        EXPECT_EQ(LastLine(), L(r.cannotLeave));
        EXPECT_EQ(Location, 3);
    }
    core.Form_Unload();
    // After the unload, loading in dungeon 10 gives each place its own refusal, and Location stays
    // 0.
    Load(10);
    for (const Refusal& r : refusals) {
        Click(r.button);
        EXPECT_EQ(LastLine(), L(r.hell));
        EXPECT_EQ(Location, 0);
    }
}

TEST_F(VillageTest, TheLocationModesOfTheVillageAndTheDungeon) {
    Load();
    ClearLog();
    // Mode 3 logs nothing, disables the places and banking, and enables the actions.
    Village().Set_Location_Mode(3);
    EXPECT_TRUE(NewLines().isEmpty());
    for (const char* b : kAllPlaces) EXPECT_FALSE(controls.Enabled(L(b)));
    for (const char* b : {"cmdDeposit", "cmdWithdraw"}) EXPECT_FALSE(controls.Enabled(L(b)));
    for (const char* a : kActions) EXPECT_TRUE(controls.Enabled(L(a)));
    Village().Set_Location_Mode(9);  // no such place: nothing changes
    for (const char* b : kAllPlaces) EXPECT_FALSE(controls.Enabled(L(b)));
    // Mode 0 logs the village line and enables places and banking again.
    Village().Set_Location_Mode(0);
    EXPECT_EQ(NewLines(), QStringList{QStringLiteral("You see the VILLAGE from here.")});
    for (const char* b : kAllPlaces) EXPECT_TRUE(controls.Enabled(L(b)));
    for (const char* b : {"cmdDeposit", "cmdWithdraw"}) EXPECT_TRUE(controls.Enabled(L(b)));
    // In dungeon 10, mode 0 writes no village line.
    CurrentDungeon = 10;
    ClearLog();
    Village().Set_Location_Mode(0);
    EXPECT_TRUE(NewLines().isEmpty());
}

TEST_F(VillageTest, TheTempleEntryFillsItsCostsAndTheSpellList) {
    Load();
    int spellLists = 0;
    // Replacing the spell-list filler with a counter shows that temple entry calls it exactly
    // once.
    Village().Fill_Learnable_Spells = [&spellLists] { ++spellLists; };
    player->SetMantra1Max(0);
    Click("cmdTemple");
    EXPECT_EQ(spellLists, 1);
    EXPECT_EQ(controls.Caption(QStringLiteral("txtSkillCost(0)")), QStringLiteral("0"));
    EXPECT_EQ(controls.Caption(QStringLiteral("txtMantraCost(0)")), QStringLiteral("1000"));
}

}  // namespace
