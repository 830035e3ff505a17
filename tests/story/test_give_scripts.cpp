// The give scripts as the player meets them: the Give button's hand-over
// to a named character, what the character pays, drops, calls up or does,
// and the contract that an item leaves only when the script can go on.
#include "npc_env.h"
#include "datastore/faultpoint.h"
#include "model/purse.h"
#include "support/crash_child.h"

#include <string>

using namespace npcfx;

namespace {

// Plays give scripts through the World test environment. Each test places an NPC, puts an item in
// the player's inventory and gives it, then checks the new log lines, what is still carried,
// stored item rows, the room's floor and whether the NPC is still listed. Cases cover plain swaps,
// payments, summoned creatures, hostility, a scene bound to a room, refusals, and content rows the
// engine cannot play. The last two tests crash or fail a paying give at its stored steps, or push
// the pay past the gold limit, and check that the stored character shows the give either not at
// all or whole. GiveCase holds one expected outcome.
struct GiveCase {
    const char* what;
    Int32 cls;
    Int32 type;
    std::vector<Logged> lines;      // the whole log; the line "GIVE" stands for the hand-over line
    std::vector<Int32> floor;       // types on the NPC's floor afterwards
    // Whether the NPC is still in the list control and among the room's names afterwards.
    bool npcStays;
};

// The hand-over line that replaces each "GIVE" entry at run time.
QString Hand(const QString& item, const QString& npc) { return QStringLiteral("You give the ") + item + " to " + npc; }

}  // namespace

TEST(GiveScripts, RepresentativeScriptsHandOverAndLeaveTheirRewards) {
    const GiveCase cases[] = {
        {"a plain swap", 100000, 100046,
         {{"GIVE", GetCol},
          {"Thorkin says, 'The rune stones are ioun stones yet to be finished. I have completed it for you now.'",
           White},
          {"Thorkin dropped something.", DropCol}},
         {100012}, true},
        {"two drops with one line, and he dies", 100045, 100230,
         {{"GIVE", GetCol},
          {"He grins pleased and macabre. He breaks the seal and reads, and with every line his grin grows wider, "
           "until the scroll bursts into flames in his hands. The fire runs up his arms and he screams and thrashes "
           "about the room. Interminably later he finally dies.",
           White},
          {"Moresh dropped something.", DropCol}},
         {100232, 100233}, false},
        {"the void against the item it wants", 100033, 100170,
         {{"GIVE", GetCol},
          {"You place the ball of light into the black void. The is a quick rumbling and the black void snuffs out!",
           White},
          {"In its place is a beautiful sapphire.", DropCol}},
         {100166}, false},
        {"the void swallows anything else", 100033, 101,
         {{"GIVE", GetCol}, {"You place the item into the void and it sucks it up into nothingness!", White}}, {},
         true},
        {"the Great Oak leaves with only the hand-over line", 100008, 100060, {{"GIVE", GetCol}}, {}, false},
        {"a maze object shifts the maze before the hand-over", 100026, 100165,
         {{"You sense a shift somewhere in the maze.", White},
          {"GIVE", GetCol},
          {"A ball of white light drops from the mouth of the floating mask.", DropCol}},
         {100170}, true},
        {"Tessaly pays in green and calls up her client", 100047, 100071,
         {{"GIVE", GetCol},
          {"Tessaly says, 'Thank you kindly sir, my client thanks you even more.' She wraps the item in cloth for her "
           "client.",
           White},
          {"Tessaly gives you 10000 gold coins.", Green}},
         {}, true},
    };
    // Each case gets a fresh World, so no state carries over between cases.
    for (const GiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const auto npc = w.Npc(c.cls);
        const Int32 num = w.Carry(c.type);
        const QString itemName = w.player->Find_Inventory_Item(num)->LongName();
        w.Give(num, npc);
        std::vector<Logged> expected = c.lines;
        for (Logged& l : expected)
            if (l.text == "GIVE") l.text = Hand(itemName, npc->MonsterName());
        EXPECT_EQ(w.NewLog(), expected);
        // In every case the item leaves the inventory and its stored row is gone, even where the
        // NPC only swallows it.
        EXPECT_FALSE(w.Carries(c.type));
        EXPECT_EQ(w.StoredRows(), 0);
        EXPECT_EQ(World::Floor(w.Here()), c.floor);
        // Room-local numbers count down from -2; no reward has a row.
        Int32 local = -2;
        for (const auto& it : w.Here()->Item_Get_All()) EXPECT_EQ(it->ItemNum(), local--);
        // The NPC is checked in both the list control and the room's own names, so each must agree
        // with npcStays.
        EXPECT_EQ(w.Listed().contains(npc->MonsterName()), c.npcStays);
        EXPECT_EQ(World::Names(w.Here()).contains(npc->MonsterName()), c.npcStays);
    }
}

TEST(GiveScripts, AWorthyCoinIsPaidByItsWorthAndSavedAtOnce) {
    World w;
    // Stores the player first so that a Gold value exists to read back after the give.
    w.db.Player_Update(w.player);
    const auto trall = w.Npc(100005);
    const Int32 coin = w.Carry(100053);
    // 5 gold plus the coin's worth of 350 gives 355.
    w.player->SetGold(5);
    w.Give(coin, trall);
    // value(1) yields an empty string when there is no second line, so the test fails cleanly
    // instead of going out of range.
    EXPECT_EQ(w.NewLines().value(1),
              "Trall says, 'Ah, a nice coin indeed! I think it's worth about 350 gold, wouldn't you say?' With that he "
              "pockets the rare coins and gives you the money.");
    EXPECT_EQ(w.player->Gold(), 355);
    // Reads the stored Gold directly, to show the pay was saved with the give.
    const QueryResult r = w.db.Conn().Query(QStringLiteral("SELECT Gold FROM Player WHERE Player_Num = ?"),
                                            {w.player->PlayerNum()});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(conv::CLng(r.rows[0][0]), 355) << "paid and saved together";
    EXPECT_EQ(w.StoredRows(), 0);
}

TEST(GiveScripts, TheGnomePaysGoldThenExperienceAcrossALevel) {
    World w;
    const auto gnome = w.Npc(100087);
    const Int32 map = w.Carry(100295);
    // Starting at level 1 with no experience makes the experience pay cross a level.
    w.player->SetLevel(1);
    w.player->SetExp(0);
    const Int16 level = w.player->Level();
    const Int32 gold = w.player->Gold();
    w.Give(map, gnome);
    const QStringList lines = w.NewLines();
    ASSERT_GE(lines.size(), 4);
    // Gold is reported before experience.
    EXPECT_EQ(lines[2], "You have gained Gold.");
    EXPECT_EQ(lines[3], "You have gained Experience.");
    EXPECT_EQ(w.player->Gold(), gold + 2500);
    EXPECT_GT(w.player->Level(), level);
    EXPECT_FALSE(w.Listed().contains(QStringLiteral("Gnome")));
}

TEST(GiveScripts, TurningHostileWithAndWithoutAHateList) {
    World w;
    const auto vargo = w.Npc(100041);
    // Vargo turns hostile with one hate-list entry.
    w.Give(w.Carry(100174), vargo);
    EXPECT_EQ(vargo->NPC(), 0);
    EXPECT_EQ(vargo->Aggro(), 1);
    EXPECT_EQ(vargo->HateListCount(), 1);

    const auto gorgresh = w.Npc(100044);
    // Gorgresh turns hostile with an empty hate list, stays listed, and drops 100230.
    w.Give(w.Carry(100229), gorgresh);
    EXPECT_EQ(gorgresh->NPC(), 0);
    EXPECT_EQ(gorgresh->Aggro(), 1);
    EXPECT_EQ(gorgresh->HateListCount(), 0);
    EXPECT_TRUE(w.Listed().contains(QStringLiteral("Gorgresh, the fire chosen")));
    EXPECT_EQ(World::Floor(w.Here()), std::vector<Int32>{100230});
}

TEST(GiveScripts, TheGreatOakStartsItsSceneBoundToTheRoom) {
    World w;
    // The player stands in room 5, and the Oak's scene starts at event 31, bound to room 5, at
    // step 0.
    w.player->SetRoom(MapRooms[5]);
    const auto oak = w.Npc(100008, 5);
    w.Give(w.Carry(100060), oak);
    EXPECT_EQ(w.core.EventState, 31);
    EXPECT_EQ(w.core.EventRoom, 5);
    EXPECT_EQ(w.core.EventStep, 0);
}

TEST(GiveScripts, RefusalsKeepTheItem) {
    struct Refusal {
        Int32 cls;
        Int32 type;
        const char* line;
    };
    const Refusal cases[] = {
        {100001, 101, "Plamino says, 'What would I do with that? Keep it, you probably need it more then me.'"},
        {100000, 101, "Thorkin says, 'What would I do with that? Keep it, you probably need it more then me.'"},
        {100041, 101, "Vargo looks at you as if you were an odd person."},
        {100084, 101, "Wolfman says, 'Get outta my face!'"},
        {100058, 100261, "Gygash says, 'What would I do with that? Keep it, you probably need it more then me.'"},
        // The reward cannot be made: the item stays.
        {100015, 100131, "Memmex looks at it and shakes its head: 'Not now. Keep it for a while.'"},
    };
    // Every refusal gives one white line, keeps the item and its stored row, and drops nothing.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.cls);
        World w;
        const auto npc = w.Npc(c.cls);
        const Int32 num = w.Carry(c.type);
        w.Give(num, npc);
        EXPECT_EQ(w.NewLog(), (std::vector<Logged>{{QString::fromUtf8(c.line), White}}));
        EXPECT_TRUE(w.Carries(c.type));
        EXPECT_EQ(w.StoredRows(), 1);
        EXPECT_TRUE(World::Floor(w.Here()).empty());
    }
}

TEST(GiveScripts, AnItemNoLongerCarriedEndsTheScriptUnpaid) {
    World w;
    const auto gnome = w.Npc(100087);
    auto map = w.db.Item_Make(100295, 1, 1);
    // Number 77 is in no inventory, so the script finds no carried item to take.
    map->SetItemNum(77);  // never carried
    const Int32 gold = w.player->Gold();
    w.ClearLog();
    // Calls the script directly, bypassing World::Give, with an item the player does not hold.
    // Nothing is said, nothing is paid, and the gnome stays.
    story::Give_Item_To_NPC(w.core, gnome, map, 0);
    EXPECT_TRUE(w.NewLines().isEmpty());
    EXPECT_EQ(w.player->Gold(), gold);
    EXPECT_TRUE(World::Names(w.Here()).contains(QStringLiteral("Gnome")));
}

// Creatures a give calls up: where they appear, what they carry, how they
// are described and whom they hate.
TEST(GiveScripts, CalledUpCreaturesAppearAsTheirScriptsSay) {
    struct Called {
        const char* what;
        Int32 cls, type;
        const char* name;
        // Compared by room pointer against the player's room.
        bool here;        // in the player's room; else in another
        Int32 carries;
        Int16 level;
        // Trak hates the player from the start. The zombie starts with an empty hate list.
        int hates;        // entries on its hate list
        const char* desc;
        QStringList listed;
    };
    const Called cases[] = {
        {"the stranger becomes Trak, who carries the root and hates you", 100007, 100061, "Trak", true, 100062, 25,
         1, "A Trak.", {QStringLiteral("Trak")}},
        {"the treasure hunter calls up a zombie whose sceptre is told on a line of its own", 100025, 100059,
         "Zombie", false, 100162, 65, 0,
         "A Zombie.\r\nThis zombie is extremely large and carries with him a golden sceptre.",
         {QStringLiteral("Treasure Hunter")}},
    };
    for (const Called& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const auto npc = w.Npc(c.cls);
        w.Give(w.Carry(c.type), npc);
        const auto called = w.Find(QString::fromUtf8(c.name));
        ASSERT_TRUE(called);
        EXPECT_EQ(called->Room() == w.Here(), c.here);
        EXPECT_EQ(called->NPC(), 0);
        EXPECT_EQ(called->Level(), c.level);
        EXPECT_EQ(called->HateListCount(), c.hates);
        EXPECT_EQ(called->MonsterDesc(), QString::fromUtf8(c.desc));
        ASSERT_EQ(called->Inventory_Count(), 1);
        EXPECT_EQ(called->Get_All_Inventory_Item()[0]->TypeNum(), c.carries);
        // The list control shows exactly these names afterwards, so the zombie is not listed and
        // the treasure hunter is.
        EXPECT_EQ(w.Listed(), c.listed);
    }
}

// The rows of a character's script that the engine cannot play are left
// out, so the rows after them are tried, and each is named for the content
// check; a step of no row is named too.
TEST(GiveScripts, ARowTheEngineCannotPlayIsLeftOutAndNamed) {
    QMap<QString, QString> content = SmallContent();
    // Rows 10 to 40 each hold something the engine cannot play, so only row 50, "%N shrugs.",
    // plays. Its %N becomes the NPC's name, and its line keeps the stones carried.
    content.insert(QStringLiteral("NPC_Script"),
                   QStringLiteral("Script_Num: 10\nMonster_Num: 100000\nAct: 2\nFirst_Type: 100046\n\n"
                                  "Script_Num: 20\nMonster_Num: 100000\nAct: 2\nFirst_Type: 100046\nCondition: 7\n\n"
                                  "Script_Num: 30\nMonster_Num: 100000\nAct: 2\nSteps_Of: 90\n\n"
                                  "Script_Num: 40\nMonster_Num: 100000\nAct: 5\n\n"
                                  "Script_Num: 50\nMonster_Num: 100000\nAct: 2\n"));
    // Step row 60 belongs to no script row and is reported on its own.
    content.insert(QStringLiteral("NPC_Step"),
                   QStringLiteral("Script_Num: 10\nStep: 1\nAction: 3\n\nScript_Num: 10\nStep: 2\nAction: 99\n\n"
                                  "Script_Num: 50\nStep: 1\nAction: 1\nText: %N shrugs.\nColor: 1\n\n"
                                  "Script_Num: 60\nStep: 1\nAction: 1\nText: Nobody's.\n"));
    World w(content, 6);
    const auto thorkin = w.Npc(100000);
    const Int32 stones = w.Carry(100046);
    w.Give(stones, thorkin);
    // Colour 1 in the content shows as Green in the log.
    EXPECT_EQ(w.NewLog(), (std::vector<Logged>{{QStringLiteral("Thorkin shrugs."), Green}}));
    EXPECT_TRUE(w.Carries(100046));
    // Script rows are reported in number order, with the orphan step row last.
    EXPECT_EQ(story::UnplayableScriptRows(),
              (QStringList{QStringLiteral("NPC_Script 10: step 2: Action 99"),
                           QStringLiteral("NPC_Script 20: Condition 7"),
                           QStringLiteral("NPC_Script 30: Steps_Of 90 names no row"),
                           QStringLiteral("NPC_Script 40: Act 5"),
                           QStringLiteral("NPC_Step 60 step 1: no such row")}));
}

namespace {

// Gives that pay: the gold, the item given and the pay.
struct PaidGive {
    const char* what;
    Int32 cls;
    Int32 type;
    Int32 pay;
};
// The pays are the exact sums the tests add to the starting gold.
const PaidGive kPaidGives[] = {
    {"Tessaly's ten thousand", 100047, 100071, 10000},
    {"a coin paid by its worth", 100005, 100053, 350},
    {"the gnome's gold and experience", 100087, 100295, 2500},
};

}  // namespace

// A crash at any moment of a give that pays leaves the character in the
// data file as before it: the item carried and nothing paid; the finished
// give has stored the hand-over and the pay together.
TEST(GiveScripts, ACrashInsideAPayingGiveLeavesTheStoredCharacterAsBeforeOrAfter) {
    for (const PaidGive& c : kPaidGives) {
        SCOPED_TRACE(c.what);
        World w;
        const auto npc = w.Npc(c.cls);
        const Int32 num = w.Carry(c.type);
        // Gold 5 and bank 70 are stored first, so the data file has a known before state.
        w.player->SetGold(5);
        w.player->SetBankGold(70);
        w.db.Player_Update(w.player);
        // The stored record for player 1: owned items, gold and bank.
        const crashfx::Owned before = crashfx::Stored(w.fx.Path(), 1);
        ASSERT_EQ(before, (crashfx::Owned{{{num, c.type}}, 5, 70}));
        // The helper crashes the give at each of these four fault points in turn and compares the
        // stored character with the before record.
        crashfx::Expect_Crashes_Keep_Before(
            w.fx.Path(), 1, {"Remove_Player_Item.deleted", "Player_Update.row", "Player_Update.items", "OwnedChange.commit"},
            [&] { w.Give(num, npc); });
        // A save that fails (a full disk) undoes the give on the character
        // too: the item is carried and listed again, nothing is paid.
        SetFaultHook([](const char* at) {
            if (std::string(at) == "Player_Update.items")
                throw BMError(ErrNum::ProviderError, QStringLiteral("database or disk is full"), QString());
        });
        w.Give(num, npc);
        SetFaultHook({});
        EXPECT_TRUE(w.Carries(c.type));
        EXPECT_EQ(w.core.Controls().FindItemData(QStringLiteral("lstInv"), num), 0);
        EXPECT_EQ(w.player->Gold(), 5);
        EXPECT_EQ(crashfx::Stored(w.fx.Path(), 1), before);
        // The failure is reported in exactly one message box, ending with the error text.
        ASSERT_EQ(w.boxes.Count(), 1u);
        EXPECT_TRUE(w.boxes.Last().text.endsWith(QStringLiteral("database or disk is full")));

        const auto again = w.Npc(c.cls);  // the first may have left
        // The same item number, given again without a fault, goes through: 5 + pay gold stored, no
        // items owned, bank still 70.
        w.Give(num, again);
        EXPECT_FALSE(w.Carries(c.type));
        EXPECT_EQ(w.player->Gold(), 5 + c.pay);
        EXPECT_EQ(crashfx::Stored(w.fx.Path(), 1), (crashfx::Owned{{}, 5 + c.pay, 70}));
    }
}

// Every sum a give pays is worked out before the item is taken: a purse
// that cannot hold the pay refuses the give in the full purse's words and
// nothing said as if paid; a purse that holds it to the last coin is paid.
TEST(GiveScripts, APayBeyondTheGoldLimitRefusesTheGiveAndKeepsTheItem) {
    // The largest Int32, which is the most gold a purse can hold.
    constexpr Int32 kMax = 2147483647;
    struct Case {
        const PaidGive& give;
        Int32 gold;
        bool paid;
    };
    // Each limit is tested on both sides. Tessaly's 10000 fails with 9999 gold of room and fills
    // the purse exactly with 10000 of room. The coin's 350 fails on a full purse and fits with
    // exactly 350 of room. The gnome's 2500 fails with 2499 of room.
    const Case cases[] = {
        {kPaidGives[0], kMax - 9999, false}, {kPaidGives[0], kMax - 10000, true},
        {kPaidGives[1], kMax, false},        {kPaidGives[1], kMax - 350, true},
        {kPaidGives[2], kMax - 2499, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.give.what << " with " << c.gold);
        World w;
        const auto npc = w.Npc(c.give.cls);
        const Int32 num = w.Carry(c.give.type);
        w.player->SetGold(c.gold);
        w.db.Player_Update(w.player);
        w.Give(num, npc);
        if (c.paid) {
            EXPECT_EQ(w.player->Gold(), kMax);
            EXPECT_FALSE(w.Carries(c.give.type));
            // Bank reads 0 because this test never sets it.
            EXPECT_EQ(crashfx::Stored(w.fx.Path(), 1), (crashfx::Owned{{}, kMax, 0}));
            continue;
        }
        // A refused give logs nothing at all. It shows only the full-purse message, and leaves
        // gold, the carried item, the stored record and the NPC as they were.
        EXPECT_EQ(w.NewLog(), std::vector<Logged>{});
        ASSERT_EQ(w.boxes.Count(), 1u);
        EXPECT_EQ(w.boxes.Last().text, purse::FullWords());
        EXPECT_EQ(w.player->Gold(), c.gold);
        EXPECT_TRUE(w.Carries(c.give.type));
        EXPECT_EQ(w.core.Controls().FindItemData(QStringLiteral("lstInv"), num), 0);
        EXPECT_EQ(crashfx::Stored(w.fx.Path(), 1), (crashfx::Owned{{{num, c.give.type}}, c.gold, 0}));
        EXPECT_TRUE(World::Names(w.Here()).contains(npc->MonsterName()));
    }
}
