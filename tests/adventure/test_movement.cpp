// Moving, the trail of moves, the room view, picking up, attacking, talking.
#include "adventure_env.h"

using namespace advtest;

namespace {

// Adds the helpers shared by the movement tests. Item numbers come from nextItem, and offers
// counts how often the installed inventory add is called.
class MovementTest : public AdventureTest {
protected:
    // Gives the character n items (beyond its carry limit if asked).
    void Carry(int n) {
        // Each pebble gets the next number, so numbers never repeat within a test. A failed ASSERT
        // returns only from Carry, not from the test.
        for (int i = 0; i < n; ++i) {
            auto it = Item(QStringLiteral("Pebble"));
            it->SetItemNum(++nextItem);
            ASSERT_TRUE(player->Add_Inventory_Item(it, true));
        }
    }
    // A stand-in for the inventory's add: the carry limit, then a copy with
    // its stored number.
    void InstallInventory(Int32 failWith = 0) {
        // Every call counts as an offer, even one that is refused. The call returns −2 when the
        // inventory is full, returns failWith when that is nonzero, and otherwise adds a
        // renumbered copy and returns its number.
        Services().Add_Player_Item = [this, failWith](const std::shared_ptr<clsItem>& it) -> Int32 {
            ++offers;
            // With AdjStr() at 10 the limit is 30, so a 31st item is refused.
            if (player->Inventory_Count() >= player->AdjStr() + 20) return -2;
            if (failWith != 0) return failWith;
            auto copy = Item(it->LongName());
            copy->SetItemNum(++nextItem);
            player->Add_Inventory_Item(copy, false);
            return nextItem;
        };
    }
    // The letters N, E, S and W map to button indexes 0–3 of cmdExits, and each letter fires a
    // click on that index.
    void Go(const char* moves) {
        for (const char* m = moves; *m; ++m) {
            const qsizetype index = QStringLiteral("NESW").indexOf(QLatin1Char(*m));
            core->Fire(QStringLiteral("cmdExits"), QStringLiteral("Click"), num::Fit<Int16>(index));
        }
    }
    // The trail of moves is read from the caption of txtCrumb.
    QString Trail() const { return core->Controls().Caption(QStringLiteral("txtCrumb")); }
    Int32 nextItem = 100;
    int offers = 0;
};

// Lists the moves, the dungeon to load, whether the helm is carried, the expected trail and the
// room where the character should end up.
struct TrailCase {
    const char* moves;
    Int32 dungeon;
    bool helm;
    const char* trail;
    int room;
};
void PrintTo(const TrailCase& k, std::ostream* os) { *os << k.moves << " in dungeon " << k.dungeon; }

class TrailTest : public MovementTest, public ::testing::WithParamInterface<TrailCase> {};

// The helm goes into the inventory before Load, so it is already held when dungeon 9 starts.
TEST_P(TrailTest, FollowsTheMovesFromTheVillage) {
    const TrailCase& k = GetParam();
    if (k.helm) {
        auto helm = Item(QStringLiteral("Helm of Clarity"), 100249);
        helm->SetItemNum(1);
        player->Add_Inventory_Item(helm, true);
    }
    Load(k.dungeon);
    Go(k.moves);
    EXPECT_EQ(Trail(), QString::fromLatin1(k.trail));
    EXPECT_EQ(player->Room(), Room(k.room));
}

// A move straight back undoes the last step: NEW leaves "N" and SN leaves an empty trail. In
// dungeon 9 the trail reads "You are lost!!" unless the helm is carried.
INSTANTIATE_TEST_SUITE_P(Moves, TrailTest,
                         ::testing::Values(TrailCase{"N", 2, false, "N", 2}, TrailCase{"NE", 2, false, "N,E", 3},
                                           TrailCase{"NEW", 2, false, "N", 2}, TrailCase{"S", 2, false, "S", 4},
                                           TrailCase{"SN", 2, false, "", 1}, TrailCase{"NEWS", 2, false, "", 1},
                                           TrailCase{"SNN", 2, false, "N", 2},
                                           TrailCase{"N", 9, false, "You are lost!!", 2},
                                           TrailCase{"NEW", 9, false, "You are lost!!", 2},
                                           TrailCase{"NE", 9, true, "N,E", 3}));

// After a move, the room left has Visited −1 and the new room 0. The exit buttons follow the new
// room's exits, and the monster and item lists are refilled.
TEST_F(MovementTest, AMoveMarksTheRoomLeftAndShowsTheNewOne) {
    populate = [this] { Place(Room(2), Monster(QStringLiteral("Rat"))); };
    Load();
    Go("N");
    EXPECT_TRUE(Logged(QStringLiteral("You move to the North.")));
    EXPECT_EQ(ColourOf(QStringLiteral("You move to the North.")), 0xFFFF);
    EXPECT_EQ(Room(1)->Visited(), -1);
    EXPECT_EQ(Room(2)->Visited(), 0);
    EXPECT_EQ(Location, 3);
    const auto& c = core->Controls();
    EXPECT_TRUE(c.Enabled(QStringLiteral("cmdExits(1)")));
    EXPECT_TRUE(c.Enabled(QStringLiteral("cmdExits(2)")));
    EXPECT_FALSE(c.Enabled(QStringLiteral("cmdExits(0)")));
    EXPECT_FALSE(c.Enabled(QStringLiteral("cmdExits(3)")));
    // Exit captions carry a key hint after the direction.
    EXPECT_EQ(c.Caption(QStringLiteral("cmdExits(1)")), QStringLiteral("East ( ' )"));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("Rat")});
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Nothing")});
    // Room 1 was marked on leaving, so returning to it prints the been-here line.
    Go("S");
    EXPECT_EQ(Location, 0);
    EXPECT_TRUE(Logged(QStringLiteral("You have been in this room before.")));
}

// Describes one refusal: the extra items carried, the stun, the Location, and the line expected
// along with its colour.
struct RefusalCase {
    int extraItems;  // beyond the 30 the character may carry
    Int16 stun;
    Int16 location;
    const char* line;  // nullptr: nothing printed
    Int32 colour;
};
void PrintTo(const RefusalCase& k, std::ostream* os) {
    *os << "items +" << k.extraItems << " stun " << k.stun << " location " << k.location;
}

class RefusalTest : public MovementTest, public ::testing::WithParamInterface<RefusalCase> {};

// The cases fix the order of the checks. Encumbrance wins over stun (case 1 has both), stun wins
// over Location, and a nonzero Location with nothing else refuses without a word.
TEST_P(RefusalTest, TheCharacterStaysAndTheRoomIsNotMarked) {
    const RefusalCase& k = GetParam();
    Load();
    // 30 items at strength 10 still move (see the test that follows), so one extra item is what
    // trips the encumbrance check.
    Carry(30 + k.extraItems);
    player->SetStun(k.stun);
    Location = k.location;
    const std::size_t before = core->LogLines().size();
    Go("N");
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_EQ(Room(1)->Visited(), 0);
    if (k.line) {
        ASSERT_EQ(core->LogLines().size(), before + 1);
        EXPECT_EQ(core->LogLines().back().text, QString::fromLatin1(k.line));
        EXPECT_EQ(core->LogLines().back().color, k.colour);
    } else {
        EXPECT_EQ(core->LogLines().size(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Order, RefusalTest,
    ::testing::Values(RefusalCase{1, 2, 1, "You have too many items and are too encumbered to move.", 0xFF},
                      RefusalCase{0, 2, 1, "You cannot move while stunned!", 0xFFFFFF},
                      RefusalCase{0, 0, 1, nullptr, 0}, RefusalCase{0, 0, 2, nullptr, 0},
                      RefusalCase{0, 0, 4, nullptr, 0}));

// Shows that the encumbrance refusal needs more than 30 items, not 30 or more.
TEST_F(MovementTest, ThirtyItemsStillMoveWithStrengthTen) {
    Load();
    ASSERT_EQ(player->AdjStr(), 10);
    Carry(30);
    Go("N");
    EXPECT_EQ(player->Room(), Room(2));
}

// The arrow key alone sets the direction: Up pressed on button 1, which is East, still moves
// North.
TEST_F(MovementTest, ArrowKeysOnAnExitButtonMoveThatWay) {
    Load();
    core->cmdExits_KeyDown(1, 38, 0);  // Up
    EXPECT_EQ(player->Room(), Room(2));
    core->cmdExits_KeyDown(0, 37, 0);  // Left: room 2 has no West exit
    EXPECT_EQ(player->Room(), Room(2));
    core->cmdExits_KeyDown(0, 65, 0);  // not an arrow
    EXPECT_EQ(player->Room(), Room(2));
}

// --- Look --------------------------------------------------------------------------

TEST_F(MovementTest, LookListsExitsMonstersAndGold) {
    // The monsters and gold are placed before Load, so the Look printed on loading already lists
    // them.
    populate = [this] {
        Place(Room(1), Monster(QStringLiteral("Rat")));
        Place(Room(1), Monster(QStringLiteral("Bat")));
        Room(1)->SetGold(12);
    };
    Load();
    // Shows the order of a Look: description, exits, a heading, monsters joined by commas, gold, a
    // blank line, and then the start message, which carries its own CR LF.
    const std::vector<QString> expected{QStringLiteral("Room 1."),
                                        QStringLiteral("The obvious exits are: North, South"),
                                        QStringLiteral("You see before you:"),
                                        QStringLiteral("Rat, Bat"),
                                        QStringLiteral("You see 12 piece(s) of gold in the room."),
                                        QString(),
                                        QStringLiteral("You start your adventure!\r\n")};
    EXPECT_EQ(LogTexts(), expected);
    EXPECT_EQ(ColourOf(QStringLiteral("Rat, Bat")), 0xFF);
    EXPECT_EQ(ColourOf(QStringLiteral("You see 12 piece(s) of gold in the room.")), 0xFFFF);
}

// When Location is nonzero, a Look prints only the description and a blank line.
TEST_F(MovementTest, LookInAPlacePrintsOnlyTheDescription) {
    Load();
    Location = 2;
    const std::size_t before = core->LogLines().size();
    core->cmdLook_Click();
    ASSERT_EQ(core->LogLines().size(), before + 2);
    EXPECT_EQ(core->LogLines()[before].text, QStringLiteral("Room 1."));
    EXPECT_EQ(core->LogLines()[before + 1].text, QString());
}

TEST_F(MovementTest, LookInTheLastDungeonPointsBack) {
    Load(10);
    EXPECT_TRUE(Logged(QStringLiteral("The obvious exits are: Back from whence you came!")));
}

// --- picking up ---------------------------------------------------------------------------

TEST_F(MovementTest, LootGoldTakesWhatLiesThere) {
    populate = [this] { Room(1)->SetGold(40); };
    Load();
    player->SetGold(5);
    core->cmdGetGold_Click();
    EXPECT_EQ(player->Gold(), 45);
    EXPECT_EQ(Room(1)->Gold(), 0);
    EXPECT_EQ(ColourOf(QStringLiteral("You pick up 40 gold from the room.")), 0xFFFF);
    const std::size_t before = core->LogLines().size();
    core->cmdGetGold_Click();
    EXPECT_EQ(core->LogLines().size(), before);
}

// List index 1 is the Shield, the second item added. Once it is taken, the list is refilled with
// only the Sword.
TEST_F(MovementTest, GetItemTakesTheChosenItemOffTheFloor) {
    populate = [this] {
        Room(1)->Item_Add(Item(QStringLiteral("Sword")));
        Room(1)->Item_Add(Item(QStringLiteral("Shield")));
    };
    InstallInventory();
    Load();
    core->Controls().SetListIndex(QStringLiteral("cmbRoomItems"), 1);
    core->cmdGetItem_Click();
    EXPECT_EQ(player->Inventory_Count(), 1);
    EXPECT_EQ(Room(1)->ItemCount(), 1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Sword")});
    EXPECT_EQ(ColourOf(QStringLiteral("You pick up a Shield.")), Color_GetItem);
}

// Refusals in turn: no selection, a full inventory, and the "Nothing" entry.
TEST_F(MovementTest, GetItemRefusals) {
    populate = [this] { Room(1)->Item_Add(Item(QStringLiteral("Sword"))); };
    InstallInventory();
    Load();
    auto& c = core->Controls();
    c.SetListIndex(QStringLiteral("cmbRoomItems"), -1);
    core->cmdGetItem_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Please select an item to pick up."));

    // 29 items carried: one more fits; at 30 the inventory is full.
    Carry(29);
    // With 29 carried, the add sees a count below 30 and accepts, bringing the total to 30.
    c.SetListIndex(QStringLiteral("cmbRoomItems"), 0);
    core->cmdGetItem_Click();
    EXPECT_EQ(player->Inventory_Count(), 30);
    Room(1)->Item_Add(Item(QStringLiteral("Axe")));
    // The Axe was put into the room directly, so the list must be refilled before it can be
    // chosen.
    core->Fill_Room_Items(Room(1));
    // The count is now 30, so the add returns −2 and the Axe stays both on the floor and in the
    // list.
    core->cmdGetItem_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Your inventory full."));
    EXPECT_EQ(Room(1)->ItemCount(), 1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Axe")});

    // The "Nothing" line takes nothing and says nothing.
    Room(1)->Item_Remove(Room(1)->Item_Get_All().front()->ItemNum());
    // After the Axe is removed, the list shows only "Nothing".
    core->Fill_Room_Items(Room(1));
    const std::size_t before = core->LogLines().size();
    const int offered = offers;
    core->cmdGetItem_Click();
    EXPECT_EQ(core->LogLines().size(), before);
    EXPECT_EQ(offers, offered);
}

// A failure other than −2 gives a message naming the item, not the full-inventory line.
TEST_F(MovementTest, AStoreFailureIsNotCalledAFullInventory) {
    populate = [this] { Room(1)->Item_Add(Item(QStringLiteral("Sword"))); };
    InstallInventory(-1);
    Load();
    core->cmdGetItem_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("The Sword could not be taken."));
    EXPECT_FALSE(Logged(QStringLiteral("Your inventory full.")));
    EXPECT_EQ(Room(1)->ItemCount(), 1);
}

struct GetAllCase {
    int carried;
    int onFloor;
    bool takesAll;
};
void PrintTo(const GetAllCase& k, std::ostream* os) { *os << k.carried << " carried, " << k.onFloor << " on the floor"; }

class GetAllTest : public MovementTest, public ::testing::WithParamInterface<GetAllCase> {};

// The gold is taken before the item check. The cases show the limit: 26 + 3 is taken, but 27 + 3,
// which would make 30, is refused whole, even though a single pickup may reach 30. With no items
// the list ends as "Nothing".
TEST_P(GetAllTest, TakesEverythingOnlyWhenItAllFits) {
    const GetAllCase& k = GetParam();
    populate = [this, k] {
        for (int i = 0; i < k.onFloor; ++i) Room(1)->Item_Add(Item(QStringLiteral("Stone %1").arg(i)));
        Room(1)->SetGold(7);
    };
    InstallInventory();
    Load();
    Carry(k.carried);
    core->Fire(QStringLiteral("cmdGetAll"), QStringLiteral("Click"));
    EXPECT_EQ(player->Gold(), 7);  // the gold comes first either way
    if (k.takesAll) {
        EXPECT_EQ(player->Inventory_Count(), k.carried + k.onFloor);
        EXPECT_EQ(Room(1)->ItemCount(), 0);
        EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Nothing")});
    } else {
        EXPECT_EQ(player->Inventory_Count(), k.carried);
        EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You have too many items to pick all that up."));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, GetAllTest,
                         ::testing::Values(GetAllCase{0, 3, true}, GetAllCase{26, 3, true}, GetAllCase{27, 3, false},
                                           GetAllCase{0, 0, true}));

// The first failed add ends the loop, so the Shield is never offered and both items stay in the
// room.
TEST_F(MovementTest, GetAllStopsAtTheFirstItemNotTaken) {
    populate = [this] {
        Room(1)->Item_Add(Item(QStringLiteral("Sword")));
        Room(1)->Item_Add(Item(QStringLiteral("Shield")));
    };
    InstallInventory(-1);
    Load();
    core->cmdGetAll_Click();
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(Room(1)->ItemCount(), 2);
}

// --- the monster box, attacking and talking ---------------------------------------------------

TEST_F(MovementTest, ChoosingAMonsterDescribesIt) {
    std::shared_ptr<clsMonster> rat, sage;
    populate = [&] {
        rat = Monster(QStringLiteral("Rat"), 8);
        sage = Monster(QStringLiteral("Sage"), 8);
        sage->SetNPC(1);
        Place(Room(1), rat);
        Place(Room(1), sage);
    };
    Load();
    const auto& c = core->Controls();
    const auto& runs = c.RichText(QStringLiteral("txtMonsterInfo"));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, QStringLiteral("You see before you: \r\nA Rat."));
    EXPECT_EQ(runs[0].color, 0);
    EXPECT_EQ(runs[1].text, QStringLiteral("\r\nThis Monster could rip your head off."));
    EXPECT_EQ(runs[1].color, 0xFF);

    core->Controls().SetListIndex(QStringLiteral("cmbMonsters"), 1);
    EXPECT_EQ(c.RichText(QStringLiteral("txtMonsterInfo")).size(), 1u);  // no difficulty for a character

    // The Rat leaves the room but stays in the list, so choosing it cannot be resolved.
    Room(1)->Monster_Remove(rat->MonsterNum());
    core->Controls().SetListIndex(QStringLiteral("cmbMonsters"), 0);
    EXPECT_EQ(c.Text(QStringLiteral("txtMonsterInfo")), QStringLiteral("Error retrieving monster information."));
}

// Refusals in order: an empty room, no selection (in 0xFF00), an NPC, and an attack already under
// way. A successful attack puts player 1 on the Rat's hate list.
TEST_F(MovementTest, AttackRefusalsAndTheHateList) {
    std::shared_ptr<clsMonster> rat, sage;
    Load();
    auto& c = core->Controls();
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("There are no monsters in the room to attack."));
    c.SetListIndex(QStringLiteral("cmbMonsters"), -1);
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Please select a monster to attack"));
    EXPECT_EQ(core->LogLines().back().color, 0xFF00);

    rat = Monster(QStringLiteral("Rat"));
    sage = Monster(QStringLiteral("Sage"));
    sage->SetNPC(1);
    Place(Room(1), rat);
    Place(Room(1), sage);
    // The monsters were placed after Load, so the list has to be refilled before they can be
    // selected.
    core->Fill_Room_Monsters(Room(1));
    c.SetListIndex(QStringLiteral("cmbMonsters"), 1);
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You cannot attack this monster."));
    c.SetListIndex(QStringLiteral("cmbMonsters"), 0);
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Attacking monster: Rat"));
    EXPECT_EQ(rat->Find_HateList(1)->PlayerNum(), 1);

    player->SetMonster(rat);
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You are already attacking a monster!"));
}

// The Rat is still in the list but gone from the room, so the attack finds nothing and stays
// silent.
TEST_F(MovementTest, AttackingAMonsterThatLeftDoesNothing) {
    auto rat = Monster(QStringLiteral("Rat"));
    populate = [&] { Place(Room(1), rat); };
    Load();
    Room(1)->Monster_Remove(rat->MonsterNum());
    const std::size_t before = core->LogLines().size();
    core->cmdAttack_Click();
    EXPECT_EQ(core->LogLines().size(), before);
}

// Only an NPC starts a script through Talk_To_NPC. An NPC with no talk is said to ignore you,
// while a non-NPC prints its talk but runs no script.
TEST_F(MovementTest, TalkingPrintsTheTalkAndStartsACharactersScript) {
    std::vector<QString> scripts;
    Services().Talk_To_NPC = [&](const std::shared_ptr<clsMonster>& m) { scripts.push_back(m->MonsterName()); };
    std::shared_ptr<clsMonster> sage, mute, grunt;
    populate = [&] {
        sage = Monster(QStringLiteral("Sage"));
        sage->SetNPC(1);
        sage->SetTalk(QStringLiteral("Greetings."));
        mute = Monster(QStringLiteral("Mute"));
        mute->SetNPC(1);
        grunt = Monster(QStringLiteral("Grunt"));
        grunt->SetTalk(QStringLiteral("Ugh."));
        Place(Room(1), sage);
        Place(Room(1), mute);
        Place(Room(1), grunt);
    };
    Load();
    auto& c = core->Controls();
    // After Load the first monster, Sage, is already selected.
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Greetings."));
    c.SetListIndex(QStringLiteral("cmbMonsters"), 1);
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Mute ignores you."));
    c.SetListIndex(QStringLiteral("cmbMonsters"), 2);
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Ugh."));
    EXPECT_EQ(scripts, std::vector<QString>{QStringLiteral("Sage")});

    // Refusals in order: no selection, fighting a monster, and nobody left in the room.
    c.SetListIndex(QStringLiteral("cmbMonsters"), -1);
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("Who do you wish to talk to?"));
    player->SetMonster(grunt);
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You cannot carry on conversations while in combat."));
    player->SetMonster(nullptr);
    Room(1)->Monster_Remove(sage->MonsterNum());
    Room(1)->Monster_Remove(mute->MonsterNum());
    Room(1)->Monster_Remove(grunt->MonsterNum());
    core->Fill_Room_Monsters(Room(1));
    core->cmdTalk_Click();
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("There is no one here to speak to."));
}

}  // namespace

namespace {

// Records each focus request and each unload. The core pointer must be set before UnloadWindow
// runs.
struct RecordingView : IAdventureView {
    AdventureCore* core = nullptr;
    std::vector<QString> focus;
    int unloads = 0;
    void SetFocusTo(const QString& name) override { focus.push_back(name); }
    // Closing the window runs the core's unload, as frmStart's close does.
    void UnloadWindow() override {
        ++unloads;
        core->Form_Unload();
    }
};

// Of the three keys, only Down on button 0 records a focus change, to the South button. Up on
// button 0 is the North button itself, and West has no exit.
TEST_F(MovementTest, AnArrowKeyPutsTheFocusOnTheButtonItPressed) {
    RecordingView view;
    view.core = core.get();
    core->SetView(&view);
    Load();
    core->cmdExits_KeyDown(0, 38, 0);  // North: room 2 has a South exit back
    core->cmdExits_KeyDown(0, 40, 0);  // South: back in the village
    core->cmdExits_KeyDown(0, 37, 0);  // West: the village has none
    EXPECT_EQ(view.focus, (std::vector<QString>{QStringLiteral("cmdExits(2)")}));
    // Unload goes through the view, whose UnloadWindow runs Form_Unload, so the core ends up
    // unloaded after a single window unload.
    core->Unload();
    EXPECT_EQ(view.unloads, 1);
    EXPECT_FALSE(core->Loaded());
    // The view is local to this test while the core lives in the fixture, so the pointer is
    // cleared before the view is destroyed.
    core->SetView(nullptr);
}

}  // namespace
