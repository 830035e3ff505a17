/*
 * Drives the About window through its buttons and the shell's reset. Each test opens a fixture
 * data file, points the program folder at that file's folder and opens the window; teardown
 * deletes the game windows and clears the folder so the next test starts without them. Boxes are
 * recorded by ScriptedBoxes rather than shown. The help button opens a viewer only once bmhelp.hlp
 * exists in the program folder. A reset made inside a running modal loop frees the old windows
 * only after modal::ReleaseWaiting.
 */
#include "shell/frmabout.h"
#include "shell/helpviewer.h"
#include "model/modalloops.h"
#include "shell/mdlmain.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Open();
        // The program folder is the fixture file's folder, so the bmhelp.hlp the help tests write
        // lands there, where the help button looks for it.
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        about = frmAbout::Open();
    }
    void TearDown() override {
        DeleteGameWindows();
        // Clearing the folder keeps one test's temporary folder from reaching the next test.
        mdlMain::SetProgramFolder(QString());
    }
    QPushButton* Button(const char* name) { return FindControl<QPushButton>(about, QString::fromLatin1(name)); }

    FixtureDb fixture;
    ScriptedBoxes boxes;
    frmAbout* about = nullptr;
};

TEST_F(AboutTest, ShowsTheTitleVersionAndButtons) {
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Brindlemoor"));
    EXPECT_EQ(FindControl<QLabel>(about, QStringLiteral("lblVersion"))->text(), QStringLiteral("Version 1.1.5"));
    EXPECT_FALSE(FindControl<QLabel>(about, QStringLiteral("lblDescription"))->text().isEmpty());
    EXPECT_EQ(Button("cmdHelp")->text(), QStringLiteral("View Help"));
    EXPECT_EQ(Button("cmdSysInfo")->text(), QStringLiteral("&System Info..."));
    EXPECT_EQ(Button("cmdOK")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Button("cmdOK")->isDefault());
    EXPECT_FALSE(about->isModal());
    // Left open, it keeps the game running after the main menu has closed.
    EXPECT_TRUE(about->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(AboutTest, SystemInfoIsUnavailableAndTheBoxStaysOpen) {
    Button("cmdSysInfo")->click();
    // Clicking System Info shows exactly one OK-only box, and the window does not close.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Brindlemoor"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::OkOnly);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(AboutTest, ViewHelpOpensTheHelpFileAndOkCloses) {
    // The two clicks share one box count: the check after the second click shows that neither the
    // missing file nor the present one raised a box.
    Button("cmdHelp")->click();  // no help file: ignored
    EXPECT_EQ(HelpViewer::Current(), nullptr);
    // The file name is built from mdlMain::ProgramFolder, the same folder SetUp set, so the second
    // click finds it.
    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<p>Help</p>");
    help.close();
    Button("cmdHelp")->click();
    ASSERT_NE(HelpViewer::Current(), nullptr);
    EXPECT_TRUE(HelpViewer::Current()->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);

    Button("cmdOK")->click();
    // Closing alone is not checked; Current is expected to be null only after FlushClosedWindows
    // has run.
    FlushClosedWindows();
    EXPECT_EQ(frmAbout::Current(), nullptr);
}

// The reset while a box still runs: the windows wait for the box to go, and
// whoever asks for them meanwhile gets new ones, never the ones going.
TEST_F(AboutTest, TheResetDuringABoxLeavesNoWayBackToTheWindowsItFrees) {
    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<p>Help</p>");
    help.close();
    LeftClick(Button("cmdHelp"));
    ASSERT_NE(HelpViewer::Current(), nullptr);
    // QPointer turns null when its object is deleted, so these two show when the old windows are
    // actually freed.
    const QPointer<frmAbout> oldAbout = about;
    const QPointer<HelpViewer> oldHelp = HelpViewer::Current();
    {
        // While this loop object lives, a box counts as running, so the reset must defer freeing
        // the windows.
        const modal::Loop box;
        ResetShellState();
        EXPECT_EQ(frmAbout::Current(), nullptr);
        EXPECT_EQ(HelpViewer::Current(), nullptr);
        ASSERT_FALSE(oldAbout.isNull());  // freed only after the box
        // Open during the deferred reset must build a fresh visible window rather than hand back
        // the one waiting to be freed.
        frmAbout* again = frmAbout::Open();
        EXPECT_NE(again, oldAbout.data());
        EXPECT_TRUE(again->isVisible());
    }
    // The loop has ended at the closing brace; releasing the waiting windows is what finally
    // deletes the old About window and help viewer.
    modal::ReleaseWaiting();
    EXPECT_TRUE(oldAbout.isNull());
    EXPECT_TRUE(oldHelp.isNull());
}

}  // namespace
