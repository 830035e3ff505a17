// Starting and ending an adventure.
#include "adventure_env.h"
#include "adventure_store.h"
#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"

#include <string>

using namespace advtest;

namespace {

// Sets sex, wimpy and description before Load, so the captions and text boxes checked below must
// come from the player.
TEST_F(AdventureTest, LoadPutsTheCharacterInTheVillageAndGreetsIt) {
    player->SetSex(1);
    player->SetWimpy(25);
    player->SetPlayerDesc(QStringLiteral("Tall."));
    Load(2);
    ASSERT_TRUE(core->Loaded());
    EXPECT_EQ(player->Room(), Room(1));
    EXPECT_EQ(Location, 0);
    const auto& c = core->Controls();
    EXPECT_EQ(c.Caption(QStringLiteral("lblLocation")), QStringLiteral("Outside"));
    // The greeting is the last line, after the village's Look.
    ASSERT_FALSE(core->LogLines().empty());
    EXPECT_EQ(core->LogLines().back().text, QStringLiteral("You start your adventure!\r\n"));
    EXPECT_EQ(core->LogLines().back().color, 0xFFFFFF);
    // The log's first line is room 1's Look and its last the white greeting, so Load writes the
    // Look before greeting.
    EXPECT_EQ(core->LogLines().front().text, QStringLiteral("Room 1."));
    EXPECT_EQ(c.Caption(QStringLiteral("lblBankMax")), QStringLiteral("1000000 MAX"));
    EXPECT_EQ(c.ForeColor(QStringLiteral("txtCrumb")), 0xFFFFFF);
    EXPECT_EQ(c.Caption(QStringLiteral("txtCharName")), QStringLiteral("Talvi"));
    EXPECT_EQ(c.Caption(QStringLiteral("txtGender")), QStringLiteral("Female"));
    EXPECT_EQ(c.Caption(QStringLiteral("txtRace")), QStringLiteral("Human"));
    EXPECT_EQ(c.Text(QStringLiteral("txtDesc")), QStringLiteral("Tall."));
    EXPECT_EQ(c.Text(QStringLiteral("txtWimpy")), QStringLiteral("25"));
    EXPECT_FALSE(c.Enabled(QStringLiteral("timSpell")));
    // Load must reset these counters, whatever an earlier adventure left.
    EXPECT_EQ(core->StockPending, -1);
    EXPECT_EQ(core->HardcoreDeath, 0);
    EXPECT_EQ(core->TickCount, 0);
}

// Each town fill is swapped for a lambda that records its call, so both the order and the argument
// passed to Set_Location_Mode are checked.
TEST_F(AdventureTest, LoadCallsTheTownFillsAndShowsTheFirstPages) {
    std::vector<QString> calls;
    Services().Fill_Spell_Combos = [&] { calls.push_back(QStringLiteral("spells")); };
    Services().Fill_Inventory_Filter = [&] { calls.push_back(QStringLiteral("filter")); };
    Services().Fill_Pub_Menu = [&] { calls.push_back(QStringLiteral("pub")); };
    Services().Set_Location_Mode = [&](Int16 code) { calls.push_back(QStringLiteral("mode %1").arg(code)); };
    // Tabs are preset to 3 and 2, so the zeros expected below prove Load resets them.
    core->Controls().SetValue(QStringLiteral("TabMain"), 3);
    core->Controls().SetValue(QStringLiteral("tabStore"), 2);
    Load(2);
    const std::vector<QString> expected{QStringLiteral("spells"), QStringLiteral("filter"), QStringLiteral("pub"),
                                        QStringLiteral("mode 0")};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(core->Controls().Value(QStringLiteral("TabMain")), 0);
    EXPECT_EQ(core->Controls().Value(QStringLiteral("tabStore")), 0);
    EXPECT_EQ(core->Controls().Value(QStringLiteral("TabTemple")), 0);
}

// One Load case: the dungeon and helm going in, and the story state, step, room, fog, crumb
// caption and helm line expected after it.
struct DungeonCase {
    Int32 dungeon;
    bool helm;
    Int16 state, step;
    Int32 room;
    Int16 fog;
    const char* crumb;
    bool greenLine;
};

// Lets gtest print each case as its dungeon and helm, instead of raw bytes.
void PrintTo(const DungeonCase& k, std::ostream* os) { *os << "dungeon " << k.dungeon << (k.helm ? " with helm" : ""); }

class LoadByDungeon : public AdventureTest, public ::testing::WithParamInterface<DungeonCase> {};

TEST_P(LoadByDungeon, SetsTheStoryStateFogAndTrail) {
    const DungeonCase& k = GetParam();
    if (k.helm) {
        auto helm = Item(QStringLiteral("Helm of Clarity"), 100249);
        helm->SetItemNum(40);
        ASSERT_TRUE(player->Add_Inventory_Item(helm, true));
    }
    // What an earlier adventure left behind.
    core->EventState = 55;
    core->EventStep = 7;
    core->EventRoom = 3;
    core->FogLifted = -1;
    Load(k.dungeon);
    EXPECT_EQ(core->EventState, k.state);
    EXPECT_EQ(core->EventStep, k.step);
    EXPECT_EQ(core->EventRoom, k.room);
    EXPECT_EQ(core->FogLifted, k.fog);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("txtCrumb")), QString::fromLatin1(k.crumb));
    const QString green = QStringLiteral("The Helm of Clarity begins to lift the fog.");
    EXPECT_EQ(Logged(green), k.greenLine);
    if (k.greenLine) {
        EXPECT_EQ(ColourOf(green), 0xFF00);
    }
}

// Dungeon 1 sets state 11 and fog 1. Dungeon 9 without the helm shows the crumb text, and with it
// sets fog -1 and logs the green line. The helm changes nothing in dungeon 5. Dungeon 10 sets
// state 101.
INSTANTIATE_TEST_SUITE_P(Dungeons, LoadByDungeon,
                         ::testing::Values(DungeonCase{1, false, 11, 0, 1, 0, "", false},
                                           DungeonCase{5, false, 0, 0, 0, 0, "", false},
                                           DungeonCase{9, false, 0, 0, 0, 0, "You cannot tell where you are going.", false},
                                           DungeonCase{9, true, 0, 0, 0, -1, "", true},
                                           DungeonCase{5, true, 0, 0, 0, 0, "", false},
                                           DungeonCase{10, false, 101, 0, 0, 0, "", false}));

// --- ending ------------------------------------------------------------------------

class EndingTest : public AdventureTest {
protected:
    // Stores the player through Player_Update with number -1, requiring a positive result, then
    // numbers it 1. The reads of Player_Get(1) below rely on that stored row.
    void SetUp() override {
        AdventureTest::SetUp();
        fixture = std::make_unique<FixtureDb>(AdventureContent());
        fixture->Open();
        player->SetPlayerNum(-1);
        ASSERT_GT(GameDB->Player_Update(player), 0);
        player->SetPlayerNum(1);
        // Records the gold stored at the moment the menu opens, so a test can tell whether the
        // save came before the menu.
        core->ShowMainMenu = [this] {
            ++menuShown;
            // The main menu comes last: everything is saved by then.
            savedGoldAtMenu = GameDB->Player_Get(1)->Gold();
        };
    }
    // The base teardown runs while the fixture database is still open; the fixture is released
    // last.
    void TearDown() override {
        AdventureTest::TearDown();
        fixture.reset();
    }
    std::unique_ptr<FixtureDb> fixture;
    int menuShown = 0;
    // -1 marks a menu that was never shown.
    Int32 savedGoldAtMenu = -1;
};

TEST_F(EndingTest, UnloadSavesTheCharacterSettingsAndMantrasThenShowsTheMenu) {
    Load(2);
    player->SetGold(321);
    player->SetMantra2(3);
    auto& c = core->Controls();
    // Each of the five spell combos gets "None" with data -1 and "Spark (1)" with data 3.
    for (int i = 0; i < 5; ++i) {
        c.AddItem(Ctl(QStringLiteral("cmbSpell"), i), QStringLiteral("None"), -1);
        c.AddItem(Ctl(QStringLiteral("cmbSpell"), i), QStringLiteral("Spark (1)"), 3);
    }
    // Slot 0 picks Spark, giving settings[1] = 3; slot 1 picks None, giving settings[2] = -1. Slot
    // 2 is left unchosen and must also save -1.
    c.SetListIndex(QStringLiteral("cmbSpell(0)"), 1);
    c.SetListIndex(QStringLiteral("cmbSpell(1)"), 0);
    core->EventState = 11;
    core->ShopStock.Add(Item(QStringLiteral("Club")), QStringLiteral("Club"));
    const auto village = Room(1);

    core->Form_Unload();

    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(menuShown, 1);
    EXPECT_EQ(savedGoldAtMenu, 321);
    // ASSERT before indexing, so a short settings list fails cleanly instead of reading out of
    // range.
    const std::vector<Int32> settings = GameDB->Player_Settings_Load(1);
    ASSERT_GE(settings.size(), 21u);
    EXPECT_EQ(settings[1], 3);
    EXPECT_EQ(settings[2], -1);  // "None" is saved as -1
    EXPECT_EQ(settings[3], -1);  // a slot with nothing chosen too
    EXPECT_EQ(settings[6], Color_PlayerHit);
    EXPECT_EQ(settings[16], 1);  // Mantra1 as the character starts with it
    EXPECT_EQ(settings[17], 3);
    EXPECT_EQ(core->EventState, 0);
    EXPECT_EQ(core->ShopStock.Count(), 0);
    // Unload releases rooms 1 to 4, but room 0 must survive.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Room(i), nullptr) << i;
    EXPECT_NE(Room(0), nullptr);  // room 0 stays for the next map
    EXPECT_NE(village, nullptr);
}

// A save that fails at the end is told and ends nothing: the adventure
// still closes into the main menu, and the saves that could be made are
// kept, as is what the file held before. A file that refuses every write
// is told once, in its plain words; another failure of the character's save
// is followed by "Error saving.".
TEST_F(EndingTest, AFailingSaveIsToldAndTheAdventureStillEndsInTheMenu) {
    struct Case {
        const char* what;
        bool readOnly;    // every write refused
        bool settingsKept;
        std::size_t boxes;
        QString last;
    };
    const QString readOnly = QStringLiteral(
        "The data file could not be written: the file or its folder is read-only. Nothing was changed.");
    // query_only makes every write fail, giving one box with the read-only text and no settings
    // saved. The fault hook fails only the character's row, giving two boxes, the last "Error
    // saving.", and the settings kept.
    for (const Case& c : {Case{"every save refused", true, false, 1, readOnly},
                          Case{"the character's save refused", false, true, 2, QStringLiteral("Error saving.")}}) {
        SCOPED_TRACE(c.what);
        Load(2);
        player->SetGold(321);
        // The fixture is shared by both cases, so the counters and boxes are reset for each.
        menuShown = 0;
        boxes.Clear();
        if (c.readOnly) {
            GameDB->Conn().Execute(QStringLiteral("PRAGMA query_only = 1"));
        } else {
            SetFaultHook([](const char* at) {
                if (std::string(at) == "Player_Update.row")
                    throw BMError(ErrNum::ProviderError, QStringLiteral("database or disk is full"), QString());
            });
        }
        EXPECT_NO_THROW(core->Form_Unload());
        // Both failure sources are removed before the checks, which read the database themselves.
        SetFaultHook({});
        GameDB->Conn().Execute(QStringLiteral("PRAGMA query_only = 0"));
        EXPECT_FALSE(core->Loaded());
        EXPECT_EQ(menuShown, 1);
        // 0 rather than the 321 set above: the failed save left the stored character as it was.
        EXPECT_EQ(savedGoldAtMenu, 0);  // as stored before the adventure
        ASSERT_EQ(boxes.Count(), c.boxes);
        EXPECT_EQ(boxes.Last().text, c.last);
        EXPECT_EQ(GameDB->Player_Settings_Load(1)[1] != -999, c.settingsKept);
        EXPECT_EQ(core->ShopStock.Count(), 0);
    }
}

// However the window closes after a hardcore death, the adventure ends in
// the main menu as the clock ends it, but stores and releases nothing.
TEST_F(EndingTest, NothingIsSavedOrReleasedAfterAHardcoreDeath) {
    // With HardcoreDeath at -1, Unload still opens the menu. It saves no gold (999 stays
    // unstored), keeps the shop stock and keeps room 1.
    Load(2);
    player->SetGold(999);
    core->HardcoreDeath = -1;
    core->ShopStock.Add(Item(QStringLiteral("Club")), QStringLiteral("Club"));
    core->Form_Unload();
    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(menuShown, 1);
    EXPECT_EQ(savedGoldAtMenu, 0);
    EXPECT_EQ(GameDB->Player_Get(1)->Gold(), 0);
    EXPECT_EQ(core->ShopStock.Count(), 1);
    EXPECT_NE(Room(1), nullptr);
}

TEST_F(EndingTest, EndAdventureAsksAndEndsOnlyOnYes) {
    Load(2);
    // The first close is answered No: one Quit Game Yes/No box appears, and the adventure stays
    // loaded with no menu.
    boxes.Answer(box::Answer::No);
    core->cmdClose_Click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to end the adventure?"));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Quit Game"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    EXPECT_TRUE(core->Loaded());
    EXPECT_EQ(menuShown, 0);

    boxes.Answer(box::Answer::Yes);
    // Yes this time, through the event path rather than the direct handler.
    core->Fire(QStringLiteral("cmdClose"), QStringLiteral("Click"));
    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(menuShown, 1);
    // A second unload (the window closing afterwards) does nothing more.
    core->Form_Unload();
    EXPECT_EQ(menuShown, 1);
}

// A view whose box answer comes after a tick has already ended the adventure.
TEST_F(EndingTest, AYesAfterTheAdventureEndedUnderTheBoxHasNoEffect) {
    Load(2);
    // The box itself unloads the core before answering Yes. The Yes therefore lands on an
    // adventure that has already ended, and the menu must still have opened only once.
    struct LateBoxes : IMessageBoxes {
        AdventureCore* core;
        int Show(const QString&, int, const QString&) override {
            core->Unload();  // the clock ended the adventure meanwhile
            return box::Answer::Yes;
        }
    } late;
    late.core = core.get();
    SetMessageBoxes(&late);
    core->cmdClose_Click();
    // Restores the usual boxes before the fixture's teardown.
    SetMessageBoxes(&boxes);
    EXPECT_EQ(menuShown, 1);
}

}  // namespace
