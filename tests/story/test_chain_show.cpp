// A driver that plays the final dungeon in the real adventure window, from
// the window's load to the ending window, and takes pictures on the way into
// the folder BM_STORY_SHOTS names. The ending window's own timer never runs
// either.
#include "model/monster.h"
#include "model/room.h"
#include "story/frmend.h"
#include "story/storyservices.h"
#include "support/adventure_show.h"
#include "support/qt_print.h"

#include <QTextEdit>
#include <QTimer>
#include <map>

namespace {

class ChainShow : public AdventureShow {
protected:
    void SetUp() override {
        StartShow("BM_STORY_SHOTS");
        auto h = ShowHero(100, 10);
        h->SetPlayerDesc(QStringLiteral("A veteran of the Brotherhood."));
        h->SetManaMax(900);
        h->SetMana(900);
        h->SetGold(5000);
        Play(h);
        InstallStoryServices();
        InstallEndingWindow();
        OpenWindow(10, QStringLiteral("Hell"));
    }

    // The hero fights what the chain sets on him, through the clock's own
    // rounds and the window's monster-death handler. The driver shortens the
    // fights (a foe it attacks has 1 hit point left) and keeps the hero alive
    // outside the last foe's drain, so the run shows the whole chain.
    void Fight() {
        const bool drained = (core.EventState == 111 && core.EventStep > 22) ||
                             (core.EventState == 112 && core.EventStep <= 4);
        if (!drained && hero->Hitpoints() < hero->HitPointsMax() / 2) hero->SetHitpoints(hero->HitPointsMax());
        for (const auto& m : MapRooms[1]->Monster_Get_All()) {
            if (m->NPC() != 0) continue;
            if (m->MonsterClass() == 999999 && core.EventState != 0) continue;
            if (hero->Monster()->MonsterNum() == -1) {
                const QString list = QStringLiteral("cmbMonsters");
                for (int i = 0; i < core.Controls().ListCount(list); ++i)
                    if (core.Controls().ItemData(list, i) == m->MonsterNum()) core.Controls().SetListIndex(list, i);
                core.Fire(QStringLiteral("cmdAttack"), QStringLiteral("Click"));
            }
            if (m->Hitpoints() > 1) m->SetHitpoints(1);
            return;
        }
    }
};

TEST_F(ChainShow, TheFinalDungeonPlaysInTheAdventureWindowToTheEndingWindow) {
    // The ending window: real and modal. Its scroll steps are the test's,
    // with the adventure's clock ticking on between them; pictures while it
    // scrolls and at the swap, then the player closes it.
    int endingShots = 0;
    int ticksMeanwhile = 0, ticksPlayed = 0;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* ending = qobject_cast<frmEnd*>(QApplication::activeModalWidget());
        if (!ending) return;
        watcher.stop();
        if (auto* own = ending->findChild<QTimer*>(QStringLiteral("Timer1"))) own->stop();
        // One character a step: about twenty seconds of the window's own pace.
        for (int step = 0; step < 700; ++step) ending->Timer1_Timer();
        // What the window shows: the first column's caret, then the second column.
        auto* first = ending->findChild<QTextEdit*>(QStringLiteral("txtEnd"));
        auto* second = ending->findChild<QTextEdit*>(QStringLiteral("txtEnd2"));
        ASSERT_TRUE(first && second);
        const int caret = first->textCursor().position();
        Shot(QStringLiteral("07-ending-scrolling"));
        ++endingShots;
        for (int step = 0; step < 20000 && second->isHidden(); ++step) {
            ending->Timer1_Timer();
            if (step % 100 == 0) {
                const Int16 before = core.EventStep;
                Tick();  // the clock ticks on while the window is open
                ++ticksMeanwhile;
                if (core.EventStep != before) ++ticksPlayed;
            }
        }
        EXPECT_GT(first->textCursor().position(), caret);
        EXPECT_FALSE(second->isHidden());
        Shot(QStringLiteral("08-ending-swapped"));
        ++endingShots;
        ending->close();
    });
    watcher.start();

    std::map<std::pair<Int16, Int16>, QString> pictures{
        {{101, 12}, "01-chain-begins"},    {{0, 0}, "02-kizokta-reborn"},
        {{105, 19}, "03-allies-fight"},    {{109, 5}, "04-palmino-and-the-lich"},
        {{111, 23}, "05-baalzok-drains"},  {{113, 16}, "06-help-and-barrier"}};
    bool firstFoeShot = false;
    for (int i = 0; i < 600 && core.EventState != 114; ++i) {
        Fight();
        Tick();
        const auto it = pictures.find({core.EventState, core.EventStep});
        if (it != pictures.end() && (core.EventState != 0 || !firstFoeShot)) {
            Shot(it->second);
            if (core.EventState == 0) firstFoeShot = true;
        }
    }
    ASSERT_EQ(core.EventState, 114);
    for (int i = 0; i < 6 && endingShots < 2; ++i) Tick();
    watcher.stop();
    EXPECT_EQ(endingShots, 2);
    // The ticks that came while the window was open played nothing.
    EXPECT_GT(ticksMeanwhile, 0);
    EXPECT_EQ(ticksPlayed, 0);
    EXPECT_EQ(core.EventStep, 4);
    Shot(QStringLiteral("09-after-the-ending"));
}

TEST_F(ChainShow, DyingInHellReturnsTheHeroAndStartsTheChainAgain) {
    while (core.EventState != 105) {
        Fight();
        Tick();
    }
    hero->SetHitpoints(-1);  // what a foe's last blow does
    QApplication::processEvents();
    EXPECT_EQ(core.EventState, 1000);
    Shot(QStringLiteral("10-death-in-hell"));
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(core.EventState, 101);
    Shot(QStringLiteral("11-returned-chain-again"));
    for (int i = 0; i < 18; ++i) Tick();
    EXPECT_EQ(MapRooms[1]->Monster_Get_Class(100049)->MonsterNum() != -1, true);
    Shot(QStringLiteral("12-kizokta-again"));
}

}  // namespace
