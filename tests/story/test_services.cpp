// The story plugged into the adventure core: its hooks drive the core's
// story fields, log and buttons, the monster-death handler tells the boss's
// story first, and the ending window opens once over ticks that go on.
#include "story_fixture.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "story/frmend.h"
#include "story/storyservices.h"
#include "support/hang_limit.h"

#include <QApplication>
#include <QTimer>

namespace {

// Story services and the ending window are installed into the adventure core, and room 1 gets a
// North exit for the caption checks. TearDown removes the services and the ending opener and
// zeroes the core's event fields, so later tests start with no event running.
class StoryHooks : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        InstallStoryServices();
        InstallEndingWindow();
        core().Reset_Controls();
        Room(1)->Exits()->Add(QStringLiteral("North"), Room(2));
    }
    void TearDown() override {
        ResetServices();
        story::SetEndingOpener({});
        core().EventState = core().EventStep = 0;
        core().EventRoom = 0;
        StoryTest::TearDown();
    }
    static AdventureCore& core() { return Adventure(); }
    static void Tick() { Services().Run_Story_Event(nullptr, nullptr, 0); }
    static const LogLine& Last() { return core().LogLines().back(); }
};

// All four exit buttons are disabled first, so the check shows the last return step re-enabling
// only cmdExits(0), the one room 1 has an exit for.
TEST_F(StoryHooks, TheClocksStoryStepPlaysTheCoresEventOnItsFieldsAndControls) {
    for (int i = 0; i < 4; ++i) core().Controls().SetEnabled(QStringLiteral("cmdExits(%1)").arg(i), false);
    core().EventState = 999;
    core().EventStep = 19;
    Tick();
    EXPECT_EQ(Last().text, "You feel whole again.");
    EXPECT_EQ(Last().color, story::Yellow);
    EXPECT_TRUE(core().Controls().Enabled("cmdExits(0)"));
    EXPECT_EQ(core().Controls().Caption("cmdExits(0)"), "North");
    EXPECT_FALSE(core().Controls().Enabled("cmdExits(1)"));
    EXPECT_TRUE(core().Controls().Enabled("cmdTalk"));
    EXPECT_EQ(core().EventState, 0);
}

// The random source is cleared before any assertion, so a failure cannot leave the core pointing
// at the local ScriptedRandomSource. Killing the dungeon-3 boss must log its story line before the
// kill line and move the hero to dungeon 4.
TEST_F(StoryHooks, TheMonsterDeathHandlerTellsTheBossStoryBeforeTheKillLine) {
    ScriptedRandomSource random{0.5f};
    SetRandomSource(&random);
    CurrentDungeon = 3;
    hero->SetDUNGEON(3);
    auto boss = std::make_shared<clsMonster>();
    boss->SetMonsterClass(999993);
    boss->SetMonsterName(QStringLiteral("Trezam"));
    boss->SetLevel(30);
    Room(1)->Monster_Add(boss);
    boss->SetRoom(Room(1));
    const auto before = core().LogLines().size();
    core().EventMonster_Death(*boss);
    SetRandomSource(nullptr);
    ASSERT_GT(core().LogLines().size(), before + 1);
    EXPECT_TRUE(core().LogLines()[before].text.startsWith("Trezam tumbles to the ground"));
    EXPECT_EQ(core().LogLines()[before + 1].text, "You have slain a Trezam");
    EXPECT_EQ(hero->DUNGEON(), 4);
}

// The first tick moves 114 from step 3 to 4 and opens the modal window, and Tick blocks inside it.
// The clock then ticks five more times while the window is open and closes it on its sixth firing,
// leaving ticksWhileOpen at 6. The step stays 4 and only one window is ever seen. After that, a
// counting opener shows that ten more ticks never open the window again.
TEST_F(StoryHooks, TheEndingWindowOpensOnceWhileTheClockTicksOnAndClosesAtAnyPoint) {
    core().EventState = 114;
    core().EventStep = 3;
    int ticksWhileOpen = 0;
    std::vector<QWidget*> seen;  // compared only: the window is gone afterwards
    QString name;
    QTimer clock;
    clock.setInterval(5);
    QObject::connect(&clock, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (std::find(seen.begin(), seen.end(), modal) == seen.end()) seen.push_back(modal);
        name = modal->objectName();
        if (ticksWhileOpen++ < 5)
            Tick();
        else
            modal->close();
    });
    clock.start();
    // A window that stays open is closed in the end, so that the test fails
    // instead of hanging; the timer goes with the test.
    QTimer hang;
    // This fires once after kHangLimitMs and closes any modal window still open.
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    hang.start(kHangLimitMs);
    Tick();
    clock.stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(name, "frmEnd");
    EXPECT_GT(ticksWhileOpen, 5);
    EXPECT_EQ(core().EventState, 114);
    EXPECT_EQ(core().EventStep, 4);
    int opened = 0;
    story::SetEndingOpener([&](AdventureCore&) { ++opened; });
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(opened, 0);
}

}  // namespace
