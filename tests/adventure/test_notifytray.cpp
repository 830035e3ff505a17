/*
 * Checks that, when the notification area is available, minimising the window hides it behind a
 * tray icon, and left-button messages bring it back. The right button opens the menu without
 * restoring anything, and every other message, or any message while the window is not minimised,
 * is ignored. SetAvailableForTests forces availability on or off, and TearDown resets it with
 * nullopt.
 */
#include "adventure/notifytray.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QMenu>
#include <cstring>
#include <gtest/gtest.h>

namespace {

class Tray : public ::testing::Test {
protected:
    // Availability is forced before the tray is built. The window is shown so that minimising it
    // has an effect.
    void SetUp() override {
        NotifyTray::SetAvailableForTests(true);
        window.show();
        menu = new QMenu(&window);
        tray = new NotifyTray(&window, menu);
    }
    void TearDown() override { NotifyTray::SetAvailableForTests(std::nullopt); }

    // Processing events lets the tray react to the change of window state before the checks run.
    void Minimise() {
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        QApplication::processEvents();
    }

    QWidget window;
    QMenu* menu = nullptr;
    NotifyTray* tray = nullptr;
};

TEST_F(Tray, MinimisingHidesTheWindowBehindOneIconAndALeftClickBringsItBack) {
    // Both the left button release and the double click must restore the window; the loop
    // minimises again before each message.
    for (int message : {NotifyTray::LeftButtonUp, NotifyTray::LeftDoubleClick}) {
        SCOPED_TRACE(message);
        Minimise();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(tray->IconShown());
        tray->Mouse_Message(message);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_FALSE(tray->IconShown());
    }
}

TEST_F(Tray, TheRecordHoldsWhatTheShellExpects) {
    Minimise();
    const NotifyIconData& r = tray->Record();
    EXPECT_EQ(r.cbSize, 88u);
    EXPECT_EQ(r.uID, 1u);
    EXPECT_EQ(r.uFlags, 7u);
    EXPECT_EQ(r.uCallbackMessage, 512u);
    EXPECT_EQ(std::memcmp(r.szTip, "Brindlemoor\0", 12), 0);
    for (std::size_t i = 12; i < sizeof r.szTip; ++i) EXPECT_EQ(r.szTip[i], ' ') << i;
}

TEST_F(Tray, OtherMessagesAndMessagesWhileNotMinimisedDoNothing) {
    tray->Mouse_Message(NotifyTray::LeftButtonUp);
    tray->Mouse_Message(NotifyTray::RightButtonUp);
    EXPECT_FALSE(menu->isVisible());
    Minimise();
    // None of these values restores the window or removes the icon.
    for (int message : {512, 513, 516, 518, 0}) tray->Mouse_Message(message);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray->IconShown());
}

TEST_F(Tray, TheRightButtonOpensTheWindowsMenu) {
    Minimise();
    tray->Mouse_Message(NotifyTray::RightButtonUp);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    EXPECT_TRUE(tray->IconShown()) << "the menu alone restores nothing";
}

TEST_F(Tray, WithoutANotificationAreaMinimisingMinimisesAsUsual) {
    // Availability is turned off after SetUp, so the same tray now leaves the window visible and
    // only minimised.
    NotifyTray::SetAvailableForTests(false);
    Minimise();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(tray->IconShown());
}

}  // namespace
