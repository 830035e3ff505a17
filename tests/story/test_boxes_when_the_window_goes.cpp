// The adventure window going while a box or dialog of its own waits for its
// answer: the clock ending a hardcore character's adventure, the
// notification area's Exit and the program-wide reset, each under every kind
// of box the window opens. The box closes, nothing is freed under it, its
// answer does nothing more, and after a death the death window stands in
// front of the main menu.
#include "adventure/adventurecore.h"
#include "adventure/frmhcdeath.h"
#include "adventure/frmstart.h"
#include "adventure/openadventure.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/faultpoint.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/programstate.h"
#include "model/random.h"
#include "model/room.h"
#include "shell/frmmain.h"
#include "shell/mdlmain.h"
#include "shell/qtmessageboxes.h"
#include "story/frmend.h"
#include "story/storyservices.h"
#include "support/content_text.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/test_world.h"
#include "support/widget_helpers.h"
#include "town/installtown.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>
#include <stdexcept>

namespace {

QMap<QString, QString> Content() {
    contenttext::ItemType club{};
    club.type = 3;
    club.name = QStringLiteral("Club");
    club.cat = 1;
    club.level = 1;
    club.worth = 28;
    return {{QStringLiteral("Item_Type"), contenttext::ItemTypeText(club) + QLatin1Char('\n')},
            {QStringLiteral("Item_Category"), QStringLiteral("Cat_Num: 0\nCat_Name: Miscellaneous\n\nCat_Num: 1\nCat_Name: Weapon\n")},
            {QStringLiteral("Attribute"), QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 999\nWorth: 0\n")}};
}

// Every draw the same: the troll's blows land, nothing is dodged.
class SteadyRandom : public IRandomSource {
public:
    float Next() override { return 0.99f; }
    void Reseed(uint64_t) override {}
};

// Runs the action once a modal widget that `which` accepts is active (the
// pattern of WhenModal, for a box opened from inside another).
void WhenModalIs(std::function<bool(QWidget*)> which, std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, which, action] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && which(m)) {
            timer->stop();
            timer->deleteLater();
            action(m);
        } else if (++*polls > 500) {  // a broken test fails instead of hanging
            timer->stop();
            timer->deleteLater();
            if (m) m->close();
        }
    });
    timer->start();
}

// A player's click on a tab of a tab control.
void ClickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

class BoxesWhenTheWindowGoes;

// A box or dialog of the adventure window and how a player opens it. The
// opening click returns when the box's loop has returned. `accept` is the
// player's yes to it.
struct Box {
    const char* what;
    std::function<void(BoxesWhenTheWindowGoes&)> open;
    std::function<bool(QWidget*)> is;
    std::function<void(QWidget*)> accept;
    // What its yes would have done, checked as not done.
    std::function<void(BoxesWhenTheWindowGoes&)> undone = nullptr;
    bool clockOpensIt = false;  // opened inside a tick, when no other tick runs
};

// A way the window goes while the box is open.
struct Way {
    const char* what;
    std::function<void(BoxesWhenTheWindowGoes&)> prepare;  // before the box opens
    std::function<void(BoxesWhenTheWindowGoes&)> go;       // while it is open
    std::function<void(BoxesWhenTheWindowGoes&)> expect;   // once the loop has returned
};

struct Case {
    const Box* box;
    const Way* way;
    bool answered;  // the player answers the box just after the window went
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.box->what;
    if (c.way) *os << ", " << c.way->what << (c.answered ? ", answered" : ", left open");
}

class BoxesWhenTheWindowGoes : public ::testing::TestWithParam<Case> {
public:
    void SetUp() override {
        fixture.Open();
        SetRandomSource(&dice);
        SetMessageBoxes(&realBoxes);
        mdlMain::Set_Default_Display();
        hero = std::make_shared<clsPlayer>();
        hero->SetPlayerName(QStringLiteral("Brom"));
        hero->SetLevel(10);
        hero->SetStren(10);
        hero->SetCon(10);
        hero->SetIntel(10);
        hero->SetDex(10);
        hero->SetHardcore(-1);
        hero->SetGold(500);
        hero->Refresh_Stats();
        hero->SetHitpoints(hero->AdjHPMax());
        hero->SetPlayerNum(-1);
        hero->SetPlayerNum(GameDB->Player_Update(hero));
        ASSERT_GT(hero->PlayerNum(), 0);
        CurrentPlayer() = hero;

        InstallStoryServices();
        InstallEndingWindow();
        InstallTownServices();
        troll = std::make_shared<clsMonster>();
        troll->SetMonsterName(QStringLiteral("Troll"));
        troll->SetLevel(1);
        troll->SetHitPointsMax(1000);
        troll->SetHitpoints(1000);
        troll->SetAttack(1000);
        troll->SetDamage(1000);
        troll->SetAttack_Speed(1);
        core.BuildMap = [this](Int32) {
            Make_Test_Rooms(2);
            MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
            MapRooms[1]->Exits()->Add(QStringLiteral("North"), MapRooms[2]);
            MapRooms[2]->Exits()->Add(QStringLiteral("South"), MapRooms[1]);
            MapRooms[1]->Monster_Add(troll);
            MapRooms[1]->Item_Add(GameDB->Item_Make(3, 1, 1));
            troll->SetRoom(MapRooms[1]);
            hero->SetRoom(MapRooms[0]);
        };
        window = qobject_cast<frmStart*>(OpenAdventureWindow(2));
        ASSERT_TRUE(window);
        // The test is the clock: the window's own timer never ticks.
        core.Controls().SetEnabled(QStringLiteral("Timer"), false);
        const auto show = core.ShowMainMenu;
        core.ShowMainMenu = [this, show] {
            ++menuShows;
            show();
        };
        QApplication::processEvents();
    }
    void TearDown() override {
        SetFaultHook({});
        SetMessageBoxes(nullptr);
        SetRandomSource(nullptr);
    }

    void Tick() { core.Timer_Timer(); }
    template <typename T = QWidget>
    T* Control(const char* name) {
        T* w = window ? FindControl<T>(window.data(), QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) {
        if (QWidget* w = Control(name)) LeftClick(w);
    }
    qlonglong Rows(const char* table) {
        if (!GameDB) return -1;
        const QueryResult r =
            GameDB->Conn().Query(QStringLiteral("SELECT COUNT(*) FROM [%1]").arg(QString::fromLatin1(table)));
        return r.rows.at(0).at(0).toLongLong();
    }
    frmHCDeath* DeathWindow() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmHCDeath*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    FixtureDb fixture{Content()};
    SteadyRandom dice;
    QtMessageBoxes realBoxes;
    std::shared_ptr<clsPlayer> hero;
    std::shared_ptr<clsMonster> troll;
    AdventureCore& core = Adventure();
    QPointer<frmStart> window;
    int menuShows = 0;
    Int32 goldBefore = 0;
};

bool IsMessageBox(QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; }
void Press(QWidget* box, QMessageBox::StandardButton which) {
    if (auto* b = qobject_cast<QMessageBox*>(box)->button(which)) LeftClick(b);
}

const Box kBoxes[] = {
    {"the End Adventure box", [](BoxesWhenTheWindowGoes& t) { t.Click("cmdClose"); }, IsMessageBox,
     [](QWidget* m) { Press(m, QMessageBox::Yes); }},
    {"the display options dialog",
     [](BoxesWhenTheWindowGoes& t) {
         ClickTab(t.Control<QTabWidget>("TabMain"), 5);
         t.Click("cmdOptions");
     },
     [](QWidget* m) { return m->objectName() == QStringLiteral("frmOptions"); },
     [](QWidget* m) { LeftClick(FindControl<QPushButton>(m, QStringLiteral("cmdOK"))); }},
    {"the colour picker of the display options",
     [](BoxesWhenTheWindowGoes& t) {
         WhenModalIs([](QWidget* m) { return m->objectName() == QStringLiteral("frmOptions"); },
                     [](QWidget* m) { LeftClick(FindControl<QPushButton>(m, QStringLiteral("cmdColors(0)"))); });
         ClickTab(t.Control<QTabWidget>("TabMain"), 5);
         t.Click("cmdOptions");
     },
     [](QWidget* m) { return qobject_cast<QColorDialog*>(m) != nullptr; },
     [](QWidget* m) {
         auto* d = qobject_cast<QColorDialog*>(m);
         d->setCurrentColor(Qt::red);
         d->accept();
     }},
    {"the shop's purchase box",
     [](BoxesWhenTheWindowGoes& t) {
         t.Click("cmdShop");
         auto* shop = t.Control<QListWidget>("lstShop");
         ASSERT_GT(shop->count(), 0);
         ClickRow(shop, 0);
         t.goldBefore = t.hero->Gold();
         t.Click("cmdBuy");
     },
     IsMessageBox, [](QWidget* m) { Press(m, QMessageBox::Yes); },
     [](BoxesWhenTheWindowGoes& t) {
         EXPECT_EQ(t.hero->Gold(), t.goldBefore);
         EXPECT_EQ(t.hero->Inventory_Count(), 0);
     }},
    {"a box of the bank's dialog",
     [](BoxesWhenTheWindowGoes& t) {
         t.Click("cmdShop");
         ClickTab(t.Control<QTabWidget>("tabStore"), 2);
         t.Click("cmdDeposit");
         QWidget* bank = t.window->findChild<QWidget*>(QStringLiteral("frmBank"));
         ASSERT_NE(bank, nullptr);
         auto* amount = FindControl<QLineEdit>(bank, QStringLiteral("txtBank"));
         amount->selectAll();
         QTest::keyClick(amount, Qt::Key_Backspace);
         LeftClick(FindControl<QPushButton>(bank, QStringLiteral("cmdOK")));
     },
     IsMessageBox, [](QWidget* m) { Press(m, QMessageBox::Ok); }},
    // The box the store's refusal shows, whoever hands the item over: a
    // pick-up here, a give's reward or a talk's gift the same way.
    {"the box of an item the store refused",
     [](BoxesWhenTheWindowGoes& t) {
         SetFaultHook([](const char* at) {
             if (QByteArray(at) == "Add_Player_Item.stored") throw std::runtime_error("The disk is full.");
         });
         t.Click("cmdGetItem");
     },
     IsMessageBox, [](QWidget* m) { Press(m, QMessageBox::Ok); },
     [](BoxesWhenTheWindowGoes& t) { EXPECT_EQ(t.hero->Inventory_Count(), 0); }},
    {"the ending window",
     [](BoxesWhenTheWindowGoes& t) {
         t.core.EventState = 114;
         t.core.EventStep = 3;
         t.Tick();
     },
     [](QWidget* m) { return m->objectName() == QStringLiteral("frmEnd"); }, [](QWidget* m) { m->close(); },
     nullptr, true},
};

const Way kWays[] = {
    {"the clock ends a hardcore death",
     [](BoxesWhenTheWindowGoes& t) {
         t.troll->Add_HateList(t.hero);
         t.hero->SetMonster(t.troll);
     },
     [](BoxesWhenTheWindowGoes& t) {
         t.Tick();
         ASSERT_EQ(t.core.HardcoreDeath, -1);
         t.Tick();
     },
     [](BoxesWhenTheWindowGoes& t) {
         // Nothing of the dead character is stored, by the box either.
         EXPECT_EQ(t.Rows("Player"), 0);
         EXPECT_EQ(t.Rows("Item"), 0);
         EXPECT_EQ(t.Rows("player_settings"), 0);
         EXPECT_EQ(t.menuShows, 1);
         EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
         frmHCDeath* death = t.DeathWindow();
         ASSERT_NE(death, nullptr);
         EXPECT_EQ(death->parentWidget(), frmMain::Instance());
         EXPECT_TRUE(frmMain::Instance()->isVisible());
         EXPECT_EQ(QApplication::activeWindow(), death);
     }},
    {"the notification area's Exit", nullptr,
     [](BoxesWhenTheWindowGoes& t) {
         QAction* exit = t.window->PopupMenu()->findChild<QAction*>(QStringLiteral("mPopExit"));
         ASSERT_NE(exit, nullptr);
         exit->trigger();
     },
     [](BoxesWhenTheWindowGoes& t) {
         EXPECT_FALSE(t.core.Loaded());
         EXPECT_EQ(t.menuShows, 1);
         EXPECT_TRUE(frmMain::Instance()->isVisible());
         EXPECT_EQ(t.Rows("Player"), 1);
         EXPECT_EQ(t.DeathWindow(), nullptr);
     }},
    {"the program-wide reset", nullptr, [](BoxesWhenTheWindowGoes&) { ProgramState::ResetAll(); },
     // The old core is gone with the loops: only what outlives it is looked at.
     [](BoxesWhenTheWindowGoes& t) { EXPECT_EQ(t.DeathWindow(), nullptr); }},
};

TEST_P(BoxesWhenTheWindowGoes, TheBoxClosesNothingIsFreedUnderItAndItsAnswerDoesNothing) {
    const Case& c = GetParam();
    if (c.way->prepare) c.way->prepare(*this);
    QPointer<QWidget> box;
    bool went = false;
    WhenModalIs(c.box->is, [&](QWidget* m) {
        box = m;
        c.way->go(*this);
        went = true;
        // The window has gone and its deletion waits in the queue; the
        // player's answer arrives before it is handled.
        if (c.answered && box && box->isVisible()) c.box->accept(box);
    });
    c.box->open(*this);
    EXPECT_TRUE(went);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    // What waited for the loop, as the event loop the click came from would
    // run it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    c.way->expect(*this);
    if (c.box->undone) c.box->undone(*this);
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Box& box : kBoxes)
        for (const Way& way : kWays) {
            // No tick runs inside the one that opened the ending window.
            if (box.clockOpensIt && way.prepare) continue;
            out.push_back({&box, &way, false});
            if (way.prepare) out.push_back({&box, &way, true});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryBoxEveryWay, BoxesWhenTheWindowGoes, ::testing::ValuesIn(Cases()));

// The program ending from inside the box's loop, as the toolkit ends it with
// exit() when its display has gone: the window is not freed on the way out,
// under the loop that runs the box.
class ProgramEndsUnderABox : public BoxesWhenTheWindowGoes {};

TEST_P(ProgramEndsUnderABox, TheWindowIsNotFreedUnderTheBox) {
    constexpr int kFreed = 9, kNeverOpened = 8;
    // A fork of this process could not paint: the toolkit's painting threads
    // stay behind in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    EXPECT_EXIT(
        {
            QObject::connect(window.data(), &QObject::destroyed, [] { _exit(kFreed); });
            WhenModalIs(c.box->is, [this](QWidget*) {
                // exit() leaves the child's temporary folders behind.
                QFileInfo(fixture.Path()).absoluteDir().removeRecursively();
                QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).removeRecursively();
                std::exit(1);
            });
            c.box->open(*this);
            _exit(kNeverOpened);
        },
        ::testing::ExitedWithCode(1), "");
}

std::vector<Case> EveryBox() {
    std::vector<Case> out;
    for (const Box& box : kBoxes) out.push_back({&box, nullptr, false});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryBox, ProgramEndsUnderABox, ::testing::ValuesIn(EveryBox()));

}  // namespace
