// Talking to the named characters: gifts, reminders, characters that leave
// or call others up, and the scenes they start.
#include "npc_env.h"

using namespace npcfx;

TEST(TalkScripts, SpawnRoomsStayWithinTheFirstHalfOfTheMap) {
    struct Case {
        Int16 n;
        float r;
        Int32 room;
    };
    // The cases fix the room range: with 30 rooms the lowest draw gives room 2 and the highest
    // gives 15, and with 31 rooms the highest gives 16. A map of 2 rooms gives room 2 for any
    // draw, a map of 1 gives room 1, and an empty map gives room 0.
    const Case cases[] = {
        {30, 0.0f, 2}, {30, 0.9999f, 15}, {31, 0.0f, 2}, {31, 0.9999f, 16}, {20, 0.5f, 6},
        {2, 0.0f, 2},  {2, 0.9999f, 2},   {1, 0.5f, 1},  {0, 0.5f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(story::Spawn_Room_Number(c.n, c.r), c.room) << c.n << " " << c.r;
}

TEST(TalkScripts, AGiftIsHandedOverOnceThenTheCharacterHasNoMore) {
    World w;
    const auto pinco = w.Npc(100013);
    auto gift = w.db.Item_Make(100013, 1, 1);
    gift->SetItemNum(-2);
    pinco->Add_Inventory_Item(gift);
    w.Talk(pinco);
    // The first talk passes the gift from Pinco's inventory to the floor, so each later talk finds
    // the inventory empty.
    EXPECT_EQ(w.NewLog(), (std::vector<Logged>{{"Hello.", White},
                                               {"Pinco says, 'Here ya go.'", White},
                                               {"Pinco dropped something.", DropCol}}));
    EXPECT_EQ(World::Floor(w.Here()), std::vector<Int32>{100013});
    EXPECT_EQ(pinco->Inventory_Count(), 0);
    // The room's item list shows the dropped gift by name as well as by type on the floor.
    EXPECT_EQ(w.core.Controls().List(QStringLiteral("cmbRoomItems"), 0), "Pinco's Gift");
    // Talking again takes the other branch, with no gift and no drop line.
    w.Talk(pinco);
    EXPECT_EQ(w.NewLines(), (QStringList{"Hello.", "Pinco says, 'Um, I don't have anymore.'"}));
}

TEST(TalkScripts, TheBookKeeperGivesTheBookOnlyToOneWithoutIt) {
    // Both cases are run. Without the book, the keeper hands it over and is left with none. With
    // the book carried, he keeps it and says so instead.
    for (bool hasBook : {false, true}) {
        SCOPED_TRACE(hasBook);
        World w;
        const auto keeper = w.Npc(100051);
        auto book = w.db.Item_Make(100250, 1, 1);
        book->SetItemNum(-2);
        keeper->Add_Inventory_Item(book);
        if (hasBook) w.Carry(100250);
        w.Talk(keeper);
        // The keeper's answer is the second line, after "Hello."
        EXPECT_EQ(w.NewLines().value(1).startsWith(QStringLiteral("'Here is the book")), !hasBook);
        EXPECT_EQ(w.NewLines().value(1).startsWith(QStringLiteral("'I have given you the book already")), hasBook);
        EXPECT_EQ(keeper->Inventory_Count(), hasBook ? 1 : 0);
    }
}

TEST(TalkScripts, HemmoLeavesAndTheBeastCarriesTheHide) {
    World w;
    const auto hemmo = w.Npc(100048);
    w.random.values = {0.5f, 0.5f, 0.0f};  // the beast's making draws twice, then its room: 2
    w.Talk(hemmo);
    EXPECT_EQ(w.NewLines().value(1),
              "Hemmo then walks off, presumably looking to bash something while losing wooden teeth in the process.");
    // Hemmo is gone from both the room and the listed names, not just from one of them.
    EXPECT_FALSE(World::Names(w.Here()).contains(QStringLiteral("Hemmo")));
    EXPECT_FALSE(w.Listed().contains(QStringLiteral("Hemmo")));
    Int32 room = -1;
    // The whole map is searched, and the beast's room is reported through the pointer. The draw of
    // 0.0 puts it in room 2.
    const auto beast = w.Find(QStringLiteral("Displacer Beast"), &room);
    ASSERT_TRUE(beast);
    EXPECT_EQ(room, 2);
    EXPECT_TRUE(beast->MonsterDesc().startsWith(QStringLiteral("This is an Albino Displacer Beast.")));
    ASSERT_EQ(beast->Inventory_Count(), 1);
    EXPECT_EQ(beast->Get_All_Inventory_Item()[0]->TypeNum(), 100247);
}

TEST(TalkScripts, GeezeekStartsHisStoryAgainEachTime) {
    World w;
    const auto geezeek = w.Npc(100050);
    w.Talk(geezeek);
    EXPECT_EQ(w.NewLines(), QStringList{QStringLiteral("Hello.")});
    // The talk starts event 81 in room 1 but adds no line of its own.
    EXPECT_EQ(w.core.EventState, 81);
    EXPECT_EQ(w.core.EventRoom, 1);
    // Clearing the state shows that a second talk starts the scene again instead of only once.
    w.core.EventState = 0;
    w.Talk(geezeek);
    EXPECT_EQ(w.core.EventState, 81);
}

TEST(TalkScripts, ACharacterWithoutAScriptOnlySaysItsText) {
    World w;
    const auto thorkin = w.Npc(100000);
    w.Talk(thorkin);
    EXPECT_EQ(w.NewLines(), QStringList{QStringLiteral("Hello.")});
}

TEST(TalkScripts, FergettyHandsOverThePapersOnce) {
    World w;
    const auto fergetty = w.Npc(100056);
    w.Talk(fergetty);
    // The variable set to 1 records that the papers were handed over. A second talk reads it,
    // gives the reminder and drops nothing more, so the floor stays at one item.
    EXPECT_EQ(fergetty->MonsterVar(), 1);
    EXPECT_EQ(World::Floor(w.Here()), std::vector<Int32>{100259});
    EXPECT_EQ(w.NewLog().back(), (Logged{"Fergetty dropped something.", DropCol}));
    w.Talk(fergetty);
    EXPECT_EQ(w.NewLines().value(1), "Fergetty says, 'I gave you the papers, now get going.'");
    EXPECT_EQ(World::Floor(w.Here()).size(), 1u);
}

TEST(TalkScripts, TheProjectionCallsUpTwoThievesEachInItsOwnRoom) {
    World w(true, 30);
    const auto projection = w.Npc(100065);
    w.random.values = {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.9999f};  // each thief: its making, then its room
    w.Talk(projection);
    EXPECT_EQ(projection->MonsterVar(), 1);
    EXPECT_TRUE(w.NewLines().value(1).startsWith(QStringLiteral("You tell him about you adventures and he perks up,")));
    std::vector<std::pair<Int32, Int32>> thieves;  // room, carried type
    // Every room is scanned for class 159, and each thief's room and first carried type are
    // recorded in room order. The draws 0.0 and 0.9999 on 30 rooms give rooms 2 and 15, as in the
    // first test's cases.
    for (std::size_t r = 0; r < MapRooms.size(); ++r)
        for (const auto& m : MapRooms[r]->Monster_Get_All())
            if (m->MonsterClass() == 159) thieves.emplace_back(static_cast<Int32>(r), m->Get_All_Inventory_Item().at(0)->TypeNum());
    EXPECT_EQ(thieves, (std::vector<std::pair<Int32, Int32>>{{2, 100268}, {15, 100267}}));
    // With the variable now 1, the second talk gives only the closing line and calls up no more
    // thieves.
    w.Talk(projection);
    EXPECT_EQ(w.NewLines().value(1), "'Im not sure what else I can do to help, im just a projection.'");
}
