// The lists of what lies and stands in the room.
#include "adventure_env.h"

using namespace advtest;

namespace {

// An empty room shows one placeholder entry in each list, with data -1, and no monster
// description.
TEST_F(AdventureTest, EmptyRoomsListTheirPlaceholders) {
    Load();
    const auto& c = core->Controls();
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Nothing")});
    EXPECT_EQ(c.SelectedData(QStringLiteral("cmbRoomItems"), 0), -1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("No monsters")});
    EXPECT_EQ(c.SelectedData(QStringLiteral("cmbMonsters"), 0), -1);
    EXPECT_EQ(c.Text(QStringLiteral("txtMonsterInfo")), QString());
}

// The first item dropped replaces the placeholder. Each entry's data is the item's number, -2 and
// -3 here.
TEST_F(AdventureTest, DroppedItemsReplaceThePlaceholderAndAreSelected) {
    Load();
    const auto& c = core->Controls();
    core->Add_Room_Item(Item(QStringLiteral("Sword")));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Sword")});
    EXPECT_EQ(c.SelectedData(QStringLiteral("cmbRoomItems")), -2);
    core->Add_Room_Item(Item(QStringLiteral("Shield")));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), (std::vector<QString>{QStringLiteral("Sword"), QStringLiteral("Shield")}));
    // The newest entry becomes the selection.
    EXPECT_EQ(c.ListIndex(QStringLiteral("cmbRoomItems")), 1);
    EXPECT_EQ(c.SelectedData(QStringLiteral("cmbRoomItems")), -3);
    EXPECT_EQ(Room(1)->ItemCount(), 2);
}

TEST_F(AdventureTest, RemovingItemsKeepsTheListInStepWithTheRoom) {
    Load();
    const auto& c = core->Controls();
    core->Add_Room_Item(Item(QStringLiteral("Sword")));
    core->Add_Room_Item(Item(QStringLiteral("Shield")));
    // A number the list does not hold still leaves the room, the list stays.
    auto stray = Item(QStringLiteral("Ghost"));
    // Added to the room alone, so the list never gets its entry.
    Room(1)->Item_Add(stray);
    // The item still leaves the room (3 items to 2) even though the list has nothing to remove.
    core->Remove_Room_Item(stray->ItemNum());
    EXPECT_EQ(Room(1)->ItemCount(), 2);
    EXPECT_EQ(c.ListCount(QStringLiteral("cmbRoomItems")), 2);
    core->Remove_Room_Item(-2);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Shield")});
    // After the Sword goes, the Shield moves up to index 0 and stays selected.
    EXPECT_EQ(c.ListIndex(QStringLiteral("cmbRoomItems")), 0);
    core->Remove_Room_Item(-3);
    // Removing the last item brings back the placeholder.
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Nothing")});
    EXPECT_EQ(c.SelectedData(QStringLiteral("cmbRoomItems"), 0), -1);
    EXPECT_EQ(Room(1)->ItemCount(), 0);
}

TEST_F(AdventureTest, RoomMonsterNamesAreJoinedByCommas) {
    Load();
    // A room with no monsters yields an empty string, not a placeholder.
    EXPECT_EQ(AdventureCore::Get_Room_Monster_Names(Room(1)), QString());
    Place(Room(1), Monster(QStringLiteral("Rat")));
    EXPECT_EQ(AdventureCore::Get_Room_Monster_Names(Room(1)), QStringLiteral("Rat"));
    Place(Room(1), Monster(QStringLiteral("Bat")));
    EXPECT_EQ(AdventureCore::Get_Room_Monster_Names(Room(1)), QStringLiteral("Rat, Bat"));
    // The list shows one entry per monster in room order; Bat's data is -3.
    core->Fill_Room_Monsters(Room(1));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), (std::vector<QString>{QStringLiteral("Rat"), QStringLiteral("Bat")}));
    EXPECT_EQ(core->Controls().ItemData(QStringLiteral("cmbMonsters"), 1), -3);
    // The first monster's description shows at once.
    EXPECT_TRUE(core->Controls().Text(QStringLiteral("txtMonsterInfo")).contains(QStringLiteral("A Rat.")));
}

}  // namespace
