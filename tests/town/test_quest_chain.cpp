// The quest items of the game's own content, used one after the other as a
// player would: the numbers the item use relies on must be the content's.
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/shipped_suite.h"
#include "town/installtown.h"
#include "town/inventory.h"

#include <gtest/gtest.h>

namespace {

// Fixture with a level-30 player standing in room 1 of four bare rooms, with fresh controls and
// services and town services installed. Items are used by picking their line in lstUseable.
class QuestChain : public ShippedSuite<> {
protected:
    void SetUp() override {
        ShippedSuite::SetUp();
        player = std::make_shared<clsPlayer>();
        // The counter gives each test its own player number: 901, 902 and so on.
        player->SetPlayerNum(900 + ++run_);  // rows of earlier tests stay behind
        player->SetLevel(30);
        player->SetStren(10);
        player->Refresh_Stats();
        CurrentPlayer() = player;
        MapRooms.clear();
        for (int i = 0; i <= 3; ++i) {
            auto r = std::make_shared<clsRoom>();
            r->SetRoomNum(i);
            MapRooms.push_back(r);
        }
        RoomCount = 3;
        player->SetRoom(MapRooms[1]);
        core.Reset_Controls();
        ResetServices();
        InstallTownServices(core);
        Inventory().Fill_Inventory_Filter();
    }
    // Makes one item of the type, adds it to the inventory and returns the player's copy, found by
    // the new item number. A failed make gives -1 and fails the test.
    std::shared_ptr<clsItem> Carry(Int32 type) {
        auto item = db_->Item_Make(type, 1, 1);
        EXPECT_TRUE(item) << type;
        const Int32 num = item ? Inventory().Add_Player_Item(item) : -1;
        EXPECT_GT(num, 0) << type;
        return player->Find_Inventory_Item(num);
    }
    // Selects the line whose data is the item's number and clicks Use, as a player would.
    void Use(const std::shared_ptr<clsItem>& item) {
        core.Controls().SetListIndex(QStringLiteral("lstUseable"),
                                     core.Controls().FindItemData(QStringLiteral("lstUseable"), item->ItemNum()));
        core.Fire(QStringLiteral("cmdUse"), QStringLiteral("Click"));
    }
    // A missing type comes back as an item numbered -1, which reads as not carried.
    bool Carries(Int32 type) const { return player->Find_Inventory_Item_Type(type)->ItemNum() != -1; }
    void Meet(Int32 monster) {
        auto m = db_->Monster_Get(monster, 10);
        ASSERT_TRUE(m);
        // A monster numbered -2 counts as not found.
        ASSERT_NE(m->MonsterNum(), -2) << monster;
        player->Room()->Monster_Add(m);
        m->SetRoom(player->Room());
    }

    static int run_;
    ScriptedBoxes boxes;
    std::shared_ptr<clsPlayer> player;
    AdventureCore core;
};
int QuestChain::run_ = 0;

TEST_F(QuestChain, TheBookGathersItsPagesAndOpensTheNinthDungeon) {
    const auto book = Carry(100250);
    Carry(100252);
    Carry(100253);
    const auto key = Carry(100256);
    Carry(100257);  // the locker holds the third page
    // Before the key is used, the book cannot produce 100254. The key swaps 100257 for 100251,
    // after which the book succeeds and consumes every other part.
    Use(book);
    EXPECT_FALSE(Carries(100254));
    Use(key);
    EXPECT_TRUE(Carries(100251));
    EXPECT_FALSE(Carries(100257));
    Use(book);
    ASSERT_TRUE(Carries(100254));
    for (Int32 gone : {100250, 100251, 100252, 100253, 100256}) EXPECT_FALSE(Carries(gone)) << gone;
    player->SetDUNGEON(8);
    player->SetRoom(MapRooms[3]);
    // With DUNGEON 8 and the player in room 3, using 100254 raises DUNGEON to 9, leaves nothing
    // carried and opens no message box.
    Use(player->Find_Inventory_Item_Type(100254));
    EXPECT_EQ(player->DUNGEON(), 9);
    EXPECT_EQ(player->Inventory_Count(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(QuestChain, TheTriangleFreesTheHornWhichCallsTheMistWorm) {
    CurrentDungeon = 5;
    const auto striker = Carry(100268);
    Carry(100267);
    Meet(100064);
    // Using the striker with monster 100064 present drops 100266 into the room, and cmdGetItem
    // picks it up.
    Use(striker);
    ASSERT_EQ(player->Room()->ItemCount(), 1);
    EXPECT_EQ(player->Room()->Item_Get_All()[0]->TypeNum(), 100266);
    core.Fire(QStringLiteral("cmdGetItem"), QStringLiteral("Click"));
    ASSERT_TRUE(Carries(100266));
    player->SetRoom(MapRooms[3]);
    // Used in room 3, the horn is consumed and brings a class 999998 monster that is hostile: NPC
    // 0, with the player on its hate list.
    Use(player->Find_Inventory_Item_Type(100266));
    const auto worm = MapRooms[3]->Monster_Get_Class(999998);
    ASSERT_NE(worm->MonsterNum(), -1);
    EXPECT_EQ(worm->NPC(), 0);
    EXPECT_EQ(worm->Find_HateList(player->PlayerNum()), player);
    EXPECT_FALSE(Carries(100266));
}

TEST_F(QuestChain, TheGlassesShowDeathInTheWhisperingMist) {
    const auto glasses = Carry(100291);
    Meet(100085);
    // With monster 100085 present, the glasses are consumed and a 100086 carrying three items
    // appears in the room.
    Use(glasses);
    const auto death = player->Room()->Monster_Get_Class(100086);
    ASSERT_NE(death->MonsterNum(), -1);
    EXPECT_EQ(death->Inventory_Count(), 3);
    EXPECT_FALSE(Carries(100291));
}

}  // namespace
