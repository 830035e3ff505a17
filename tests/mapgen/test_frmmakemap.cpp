// The progress window: its look, hiding the main menu when it loads, and
// closing when the map is done.
#include "map_fakes.h"
#include "map_test_env.h"
#include "mapgen/frmmakemap.h"
#include "support/qt_print.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {

// Also checks that Instance hands back the same window on a second call.
TEST_F(MapTest, TheProgressWindowShowsItsCaptionLabelAndBar) {
    frmMakeMap* w = frmMakeMap::Instance();
    EXPECT_EQ(w->windowTitle(), "Creating Map");
    EXPECT_EQ(w->size(), QSize(442, 53));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    auto* label = FindControl<QLabel>(w, "lblStatus");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Generating Map...... please wait");
    EXPECT_EQ(label->geometry(), QRect(0, 16, 441, 17));
    auto* bar = FindControl<QProgressBar>(w, "PBMap");
    ASSERT_EQ(bar, w->PBMap);
    EXPECT_EQ(bar->geometry(), QRect(0, 32, 441, 17));
    EXPECT_EQ(frmMakeMap::Instance(), w);
}

// Showing the progress window hides a top-level widget named frmMain.
TEST_F(MapTest, LoadingTheProgressWindowHidesTheMainMenu) {
    QWidget menu;
    menu.setObjectName("frmMain");
    menu.show();
    frmMakeMap::Instance()->show();
    EXPECT_FALSE(menu.isVisible());
}

// The destroyed signal records the window's closing. The expected order shows the window is
// destroyed before the adventure callback runs.
TEST_F(MapTest, TheBuildClosesTheShownProgressWindowThenShowsTheAdventure) {
    RecordingStore store;
    store.rooms = 5;
    SeededRandom random(9);
    frmMakeMap::Instance()->show();
    std::vector<std::string> order;
    QObject::connect(frmMakeMap::Instance(), &QObject::destroyed, [&] { order.push_back("progress closed"); });
    mdlMap::SetShowAdventureWindow([&] { order.push_back("adventure shown"); });

    mdlMap::Build_Map(3, frmMakeMap::Progress());

    EXPECT_EQ(order, (std::vector<std::string>{"progress closed", "adventure shown"}));
    EXPECT_EQ(FindWindow("frmMakeMap"), nullptr);
}

// For n rooms the bar's maximum is 2n and it moves one valueChanged per step up to that end; with
// n = 5 that is 10 steps. The window is gone afterwards.
TEST_F(MapTest, TheBuildMovesTheWindowsBarToItsEndOneStepAtATime) {
    for (Int16 n : std::initializer_list<Int16>{2, 5, 21}) {
        SCOPED_TRACE(n);
        RecordingStore store;
        store.rooms = n;
        // The seed depends on n, so a failure at one size can be replayed alone.
        SeededRandom random(static_cast<uint64_t>(n) * 31);
        QProgressBar* bar = frmMakeMap::Instance()->PBMap;
        int highest = -1, maximum = -1, steps = 0;
        QObject::connect(bar, &QProgressBar::valueChanged, [&, bar](int v) {
            highest = std::max(highest, v);
            maximum = bar->maximum();
            ++steps;
        });

        mdlMap::Build_Map(1, frmMakeMap::Progress());

        EXPECT_EQ(maximum, 2 * n);
        EXPECT_EQ(highest, 2 * n);
        EXPECT_EQ(steps, 2 * n);
        EXPECT_FALSE(frmMakeMap::Exists());
    }
}

}  // namespace
