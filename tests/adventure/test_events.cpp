// The character's and the monsters' events: moving in, the target bar,
// death with its corpse, level-ups, and the death of the monster fought.
#include "adventure_env.h"
#include "adventure_store.h"
#include "datastore/bmdb.h"

using namespace advtest;

namespace {

// Location changes the core asks for go to a no-op, so they reach nothing outside the test.
class EventsTest : public AdventureTest {
protected:
    void SetUp() override {
        AdventureTest::SetUp();
        Services().Set_Location_Mode = [](Int16) {};
    }
};

// Only the wolf, given 1 as its third argument, sets on the player; going out and back in does not
// add the player to its hate list a second time, and an absent entry reads player number -1.
TEST_F(EventsTest, EnteringARoomSetsOnTheAggressiveMonstersOnce) {
    std::shared_ptr<clsMonster> wolf, sheep, angry;
    populate = [&] {
        wolf = Monster(QStringLiteral("Wolf"), 1, 1);
        sheep = Monster(QStringLiteral("Sheep"), 1, 0);
        angry = Monster(QStringLiteral("Boar"), 1, 2);
        Place(Room(2), wolf);
        Place(Room(2), sheep);
        Place(Room(2), angry);
    };
    Load();
    core->cmdExits_Click(0);
    core->cmdExits_Click(2);
    core->cmdExits_Click(0);
    EXPECT_EQ(wolf->Find_HateList(1)->PlayerNum(), 1);
    EXPECT_EQ(wolf->HateListCount(), 1);
    EXPECT_EQ(sheep->Find_HateList(1)->PlayerNum(), -1);
    EXPECT_EQ(angry->Find_HateList(1)->PlayerNum(), -1);
}

// The bar follows the target: its maximum is 20 and its value the 12 set before targeting; moving
// away resets the target to number -1 and hides the bar.
TEST_F(EventsTest, MovingClearsTheTargetAndHidesItsBar) {
    auto rat = Monster(QStringLiteral("Rat"));
    populate = [&] { Place(Room(1), rat); };
    Load();
    rat->SetHitpoints(12);
    player->SetMonster(rat);
    const auto& c = core->Controls();
    EXPECT_TRUE(c.Visible(QStringLiteral("PBMonster")));
    EXPECT_EQ(c.State(QStringLiteral("PBMonster")).max, 20);
    EXPECT_EQ(c.Value(QStringLiteral("PBMonster")), 12);
    core->cmdExits_Click(0);
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);
    EXPECT_FALSE(c.Visible(QStringLiteral("PBMonster")));
}

// With level 3 and guild experience gained through level 2, the level-up pays 9000 and records
// level 3; the second call finds that level already paid and adds nothing.
TEST_F(EventsTest, ALevelUpPaysTheGuildOnlyOncePerLevel) {
    Load();
    player->SetLevel(3);
    player->SetGuildExpGained(2);
    core->EventPlayer_LevelUp();
    EXPECT_EQ(player->GuildExp(), 9000);
    EXPECT_EQ(player->GuildExpGained(), 3);
    EXPECT_TRUE(Logged(QStringLiteral("You have gained 9000 guild experience")));
    // The level-up line is the last one logged, its two parts split by a carriage return and line
    // feed.
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You have gained a level!\r\nWelcome to level 3"));
    core->EventPlayer_LevelUp();
    EXPECT_EQ(player->GuildExp(), 9000);
}

// --- the monster's death ----------------------------------------------------------------------

class MonsterDeathTest : public EventsTest {
protected:
    // Places, lists, targets and binds the monster, so setting its hit points to zero reaches the
    // death handler for it.
    std::shared_ptr<clsMonster> Fight(Int16 level, Int32 exp) {
        auto m = Monster(QStringLiteral("Goblin"), level);
        m->SetExp(exp);
        Place(player->Room(), m);
        core->Fill_Room_Monsters(player->Room());
        player->SetMonster(m);
        core->Bind_EventMonster(m);
        return m;
    }
};

TEST_F(MonsterDeathTest, TheStoryFirstThenLootExperienceAndTheList) {
    Load();
    std::vector<QString> order;
    // The story hook records the log length at the moment it runs, which shows it comes before any
    // line of this death.
    Services().Monster_Death_Story = [&](const std::shared_ptr<clsMonster>& m) {
        order.push_back(QStringLiteral("story ") + m->MonsterName());
        order.push_back(QStringLiteral("log %1").arg(core->LogLines().size()));
    };
    auto goblin = Fight(1, 100);
    auto loot = Item(QStringLiteral("Dagger"));
    goblin->Add_Inventory_Item(loot);
    goblin->SetGold(9);
    random.Push(0.0f);
    const std::size_t before = core->LogLines().size();
    goblin->SetHitpoints(0);

    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], QStringLiteral("log %1").arg(before));  // nothing printed before the story
    const std::vector<QString> all = LogTexts();
    const std::vector<QString> lines(all.begin() + static_cast<long>(before), all.end());
    // 115 is the 100 experience with the 15 percent bonus for characters below level 20.
    const std::vector<QString> expected{
        QStringLiteral("Goblin dropped something."), QStringLiteral("You have slain a Goblin"),
        QStringLiteral("You absorb the essence of your enemy and convert it's evil into powerful energies."),
        QStringLiteral("You have gained 115 exp.")};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(ColourOf(QStringLiteral("Goblin dropped something.")), Color_MonsterDrop);
    EXPECT_EQ(ColourOf(QStringLiteral("You have slain a Goblin")), Color_MonsterDeath);
    EXPECT_EQ(player->Exp(), 115);
    EXPECT_EQ(player->Kills(), 1);
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);
    EXPECT_EQ(Room(1)->MonsterCount(), 0);
    // The goblin's 9 gold and its dagger land in the room.
    EXPECT_EQ(Room(1)->Gold(), 9);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("No monsters")});
    // An empty room lists one placeholder entry whose data is -1.
    EXPECT_EQ(core->Controls().SelectedData(QStringLiteral("cmbMonsters")), -1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbRoomItems")), std::vector<QString>{QStringLiteral("Dagger")});

    // Struck again after its death, it is not handled twice.
    goblin->SetHitpoints(-5);
    // The second strike finds the death already handled and pays no second kill.
    EXPECT_EQ(player->Kills(), 1);
}

// The character's level, the monster's experience and the expected gain.
struct BonusCase {
    Int16 level;
    Int32 exp;
    Int32 gained;
};
void PrintTo(const BonusCase& k, std::ostream* os) { *os << "level " << k.level << " exp " << k.exp; }
class LevelBonusTest : public MonsterDeathTest, public ::testing::WithParamInterface<BonusCase> {};

// The level is set before Load, and the gain is measured from the experience held once loaded; 7 ×
// 1.15 = 8.05 is cut to 8.
TEST_P(LevelBonusTest, CharactersBelowTwentyGainAFifteenPercentBonus) {
    const BonusCase& k = GetParam();
    player->SetLevel(k.level);
    Load();
    const Int32 start = player->Exp();
    auto goblin = Fight(1, k.exp);
    random.Push(0.0f);
    goblin->SetHitpoints(0);
    EXPECT_EQ(player->Exp() - start, k.gained);
}

INSTANTIATE_TEST_SUITE_P(Edges, LevelBonusTest,
                         ::testing::Values(BonusCase{19, 100, 115}, BonusCase{20, 100, 100}, BonusCase{19, 7, 8},
                                           BonusCase{1, 0, 0}));

// Race, monster level, Intel and Wisdom, the draw pushed for the kill, and the expected spell
// energy.
struct EnergyCase {
    Int16 race;
    Int16 monsterLevel;
    Int16 intel, wisdom;
    float draw;
    Int32 energy;
};
void PrintTo(const EnergyCase& k, std::ostream* os) { *os << "race " << k.race << " monster level " << k.monsterLevel; }
class SpellEnergyTest : public MonsterDeathTest, public ::testing::WithParamInterface<EnergyCase> {};

// At monster level 3, race 5 gives the same 6 as race 0 and race 1 gives 7; at level 1, races 2
// and 3 give 1 and race 4 gives 3.
TEST_P(SpellEnergyTest, TheEssenceByRace) {
    const EnergyCase& k = GetParam();
    player->SetRace(k.race);
    player->SetIntel(k.intel);
    player->SetWisdom(k.wisdom);
    Load();
    auto goblin = Fight(k.monsterLevel, 10);
    random.Push(k.draw);
    goblin->SetHitpoints(0);
    EXPECT_EQ(player->Spell_Energy(), k.energy);
}

// Level 1: a = 4 (3.5 to even), Int(Int(4.6) x 0.5) = 2. Level 3: a = 10 (10.5 to even),
// with Intel and Wisdom 40 and r 0.5: Int(Int(4 x 0.15 x 10 x 0.5 + 1 + 9) x 0.5) = Int(13 x 0.5) = 6.
INSTANTIATE_TEST_SUITE_P(Races, SpellEnergyTest,
                         ::testing::Values(EnergyCase{0, 1, 0, 0, 0.0f, 2}, EnergyCase{1, 1, 0, 0, 0.0f, 2},
                                           EnergyCase{2, 1, 0, 0, 0.0f, 1}, EnergyCase{3, 1, 0, 0, 0.0f, 1},
                                           EnergyCase{4, 1, 0, 0, 0.0f, 3}, EnergyCase{0, 3, 40, 40, 0.5f, 6},
                                           EnergyCase{1, 3, 40, 40, 0.5f, 7}, EnergyCase{5, 3, 40, 40, 0.5f, 6}));

// Keep_Unhandled_Alive lifts a monster that is not the bound target from -3 back to 1, so it stays
// in the room and no kill is paid.
TEST_F(MonsterDeathTest, AMonsterThatIsNotTheBoundTargetStaysWithOneHitPoint) {
    Load();
    auto goblin = Fight(1, 10);
    auto other = Monster(QStringLiteral("Orc"));
    Place(Room(1), other);
    other->SetHitpoints(-3);  // a shield or an effect struck it
    AdventureCore::Keep_Unhandled_Alive(other);
    EXPECT_EQ(other->Hitpoints(), 1);
    EXPECT_EQ(Room(1)->MonsterCount(), 2);
    EXPECT_EQ(player->Kills(), 0);
}

// Removing the selected middle entry B leaves A and C with the one before it, index 0, selected;
// 70000 matches no item data, so the list keeps its two entries and stays enabled.
TEST_F(MonsterDeathTest, RemovingFromTheMonsterListKeepsANeighbourSelected) {
    Load();
    for (const char* n : {"A", "B", "C"}) Place(Room(1), Monster(QString::fromLatin1(n)));
    core->Fill_Room_Monsters(Room(1));
    auto& c = core->Controls();
    c.SetListIndex(QStringLiteral("cmbMonsters"), 1);
    core->Remove_Monster_From_List(c.ItemData(QStringLiteral("cmbMonsters"), 1));
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(c.ListIndex(QStringLiteral("cmbMonsters")), 0);
    core->Remove_Monster_From_List(70000);  // beyond 16 bits: never found
    EXPECT_EQ(c.ListCount(QStringLiteral("cmbMonsters")), 2);
    EXPECT_TRUE(c.Enabled(QStringLiteral("cmbMonsters")));
}

// --- the character's death, against a data file ----------------------------------------------------

class DeathTest : public EventsTest {
protected:
    // The character is stored through Player_Update, which must report one row, then numbered 1
    // for the lookups; the sword made from the data file is stored as item row 1 and put in its
    // inventory.
    void SetUp() override {
        EventsTest::SetUp();
        fixture = std::make_unique<FixtureDb>(AdventureContent());
        fixture->Open();
        player->SetPlayerNum(-1);
        player->SetGold(50);
        ASSERT_EQ(GameDB->Player_Update(player), 1);
        player->SetPlayerNum(1);
        // The character owns a sword, stored as its own row.
        const Int32 swordNum = GameDB->Item_Update(GameDB->Item_Make(10, 1, 1), player);
        ASSERT_EQ(swordNum, 1);
        ASSERT_TRUE(player->Add_Inventory_Item(GameDB->Item_Get(swordNum, player), true));
    }
    // The data file is closed only after the base teardown has run.
    void TearDown() override {
        EventsTest::TearDown();
        fixture.reset();
    }
    // Moving first puts the death in room 2, away from the village in room 1; the hit-point setter
    // at -1 starts the death.
    void Die() {
        core->cmdExits_Click(0);  // into room 2
        player->SetHitpoints(-1);
    }
    std::unique_ptr<FixtureDb> fixture;
};

// A normal death drops the corpse and all 50 gold where the character fell, sends it to room 1 at
// full hit points, disables the exits and village buttons, sets EventState to 999, and saves at
// once with the owned sword still stored.
TEST_F(DeathTest, ANormalDeathLeavesTheCorpseAndGoldAndWakesInTheVillage) {
    Load(2);
    Die();
    ASSERT_EQ(Room(2)->ItemCount(), 1);
    EXPECT_EQ(Room(2)->Item_Get_All().front()->LongName(), QStringLiteral("Talvi's corpse."));
    EXPECT_EQ(Room(2)->Gold(), 50);
    EXPECT_EQ(player->Gold(), 0);
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_EQ(Location, 0);
    EXPECT_EQ(player->Hitpoints(), player->AdjHPMax());
    EXPECT_EQ(player->Deaths(), 1);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("txtCrumb")), QString());
    const auto lines = LogTexts();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("**YOU DROP ALL YOUR GOLD!**"));
    EXPECT_EQ(lines.back(), QStringLiteral("**YOU HAVE DIED!**"));
    EXPECT_EQ(core->LogLines().back().color, Color_PlayerDie);
    for (const char* name : {"cmdExits(0)", "cmdExits(1)", "cmdExits(2)", "cmdExits(3)", "cmdShop", "cmdTemple", "cmdPub",
                             "cmdTalk"})
        EXPECT_FALSE(core->Controls().Enabled(QString::fromLatin1(name))) << name;
    EXPECT_EQ(core->EventState, 999);
    EXPECT_EQ(core->EventStep, 0);
    EXPECT_EQ(core->HardcoreDeath, 0);
    // Saved at once, the row and its item still there.
    const auto stored = GameDB->Player_Get(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Deaths(), 1);
    const auto item = GameDB->Item_Get(1, player);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ItemNum(), 1);
}

// A hardcore death sets HardcoreDeath, leaves no corpse, removes the stored character and its
// sword, and prints no death lines; before counts one line past the log so far, so exceeding it
// means the move printed at least two.
TEST_F(DeathTest, AHardcoreDeathDeletesTheCharacterAndAllItOwned) {
    player->SetHardcore(-1);
    Load(2);
    const std::size_t before = core->LogLines().size() + 1;  // the move's first line
    Die();
    EXPECT_EQ(core->HardcoreDeath, -1);
    EXPECT_EQ(player->Room(), Room(2));  // it stays where it fell
    EXPECT_EQ(Room(2)->ItemCount(), 0);
    EXPECT_EQ(core->EventState, 0);
    const auto stored = GameDB->Player_Get(1);
    EXPECT_TRUE(!stored || stored->PlayerNum() == -1);
    EXPECT_EQ(GameDB->Item_Get(1, player), nullptr);
    EXPECT_GT(core->LogLines().size(), before);  // the move printed; the death printed nothing
    EXPECT_FALSE(Logged(QStringLiteral("**YOU HAVE DIED!**")));
}

// In dungeon 10 the death sets EventState 1000 and clears the monsters of room 1 only; the ghoul
// in room 2 and the corpse remain.
TEST_F(DeathTest, DyingInTheLastDungeonEmptiesTheVillageAndStartsItsSequence) {
    populate = [this] {
        Place(Room(1), Monster(QStringLiteral("Shade")));
        Place(Room(1), Monster(QStringLiteral("Wraith")));
        // One standing elsewhere stays.
        Place(Room(2), Monster(QStringLiteral("Ghoul")));
    };
    Load(10);
    Die();
    EXPECT_EQ(core->EventState, 1000);
    EXPECT_EQ(core->EventStep, 0);
    EXPECT_EQ(Room(1)->MonsterCount(), 0);
    EXPECT_EQ(Room(2)->MonsterCount(), 1);
    EXPECT_EQ(ListTexts(QStringLiteral("cmbMonsters")), std::vector<QString>{QStringLiteral("No monsters")});
    EXPECT_EQ(Room(2)->Item_Get_All().front()->LongName(), QStringLiteral("Talvi's corpse."));
}

// Without a corpse template no item is left in room 2, yet the character still returns to room 1
// and EventState reaches 999; the core is built by hand here, so the globals are reset at the end.
TEST(DeathWithoutCorpse, TheRestOfTheDeathGoesOn) {
    // No corpse template in the data file.
    FixtureDb fixture(AdventureContent(false));
    fixture.Open();
    ResetServices();
    auto player = std::make_shared<clsPlayer>();
    player->SetPlayerNum(1);
    player->SetStren(10);
    player->SetCon(10);
    player->Refresh_Stats();
    CurrentPlayer() = player;
    AdventureCore core;
    core.BuildMap = BuildTestMap;
    CurrentDungeon = 2;
    core.Form_Load();
    core.cmdExits_Click(0);
    player->SetHitpoints(-1);
    EXPECT_EQ(MapRooms[2]->ItemCount(), 0);
    EXPECT_EQ(player->Room(), MapRooms[1]);
    EXPECT_EQ(core.EventState, 999);
    core.Form_Unload();
    CurrentPlayer() = std::make_shared<clsPlayer>();
    MapRooms.clear();
    RoomCount = 0;
}

}  // namespace
