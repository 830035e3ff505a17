// The message boxes and the windows a new player meets, at their own size:
// wide enough for their title, and every caption drawn whole.
#include "model/msgbox.h"
#include "shell/frmabout.h"
#include "shell/frmchange.h"
#include "shell/frmcharacterload.h"
#include "shell/frmlicense.h"
#include "shell/frmnewchar.h"
#include "shell/helpviewer.h"
#include "shell/mdlmain.h"
#include "shell/qtmessageboxes.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, ShowTheirTitleAndTextWholeAtTheirOwnSize) {
    struct Case {
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"Player Created.", "Brindlemoor"},
        {"Error saving.", "Brindlemoor"},
        {"Please roll first before saving.", "Roll"},
        {"You cannot have a character named that.", "Rename"},
        {"You must complete a previous Dungeon.", "Select a dungeon"},
        {"Please load or create a new character. This is the character you will be using the online options with.",
         "Brindlemoor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text), title = QString::fromLatin1(c.title);
        bool seen = false;
        WhenModal([&](QWidget* m) {
            seen = true;
            EXPECT_EQ(m->windowTitle(), title);
            EXPECT_GE(m->width(), TitleNeeds(title));
            QLabel* shown = nullptr;
            for (QLabel* l : m->findChildren<QLabel*>())
                if (l->text() == text) shown = l;
            EXPECT_TRUE(shown);
            if (shown) {
                EXPECT_TRUE(m->rect().contains(QRect(shown->mapTo(m, QPoint(0, 0)), shown->size())));
                const int needs = shown->wordWrap() ? shown->heightForWidth(shown->width())
                                                    : shown->minimumSizeHint().height();
                EXPECT_GE(shown->height(), needs);
                if (!shown->wordWrap()) {
                    EXPECT_GE(shown->width(), shown->minimumSizeHint().width());
                }
            }
            auto* ok = qobject_cast<QMessageBox*>(m)->button(QMessageBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QtMessageBoxes boxes;
        EXPECT_EQ(boxes.Show(text, box::Buttons::OkOnly, title), box::Answer::Ok);
        EXPECT_TRUE(seen);
    }
}

class NewPlayerWindows : public ::testing::Test {
protected:
    NewPlayerWindows() : fixture(CharacterWindowContent()) {}
    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
    }
    void TearDown() override {
        delete HelpViewer::Current();
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    FixtureDb fixture;
    ScriptedBoxes boxes;
};

TEST_F(NewPlayerWindows, ShowTheirTitlesAndCaptionsWholeAtTheirOwnSize) {
    {
        frmLicense licence;
        licence.show();
        ExpectCaptionsWhole(&licence);
    }

    // The menu with a character, every button enabled and every value shown.
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerNum(5);
    p->SetPlayerName(QStringLiteral("Aldric"));
    p->SetDUNGEON(1);
    CurrentPlayer() = p;
    frmMain::Instance()->Show();
    ExpectCaptionsWhole(frmMain::Instance());
    ExpectCaptionsWhole(frmAbout::Open());
    ExpectCaptionsWhole(frmChange::Open());
    ExpectCaptionsWhole(frmCharacterLoad::Open());

    frmMain::Instance()->cmdCreate_Click();
    QWidget* creation = FindWindow(QStringLiteral("frmNewChar"));
    ASSERT_TRUE(creation);
    ExpectCaptionsWhole(creation);  // the first page, with the longest race text
    QTest::mouseClick(FindControl<QRadioButton>(creation, QStringLiteral("optRace(2)")), Qt::LeftButton);
    ExpectCaptionsWhole(creation);
    QTest::mouseClick(FindControl<QPushButton>(creation, QStringLiteral("Command1")), Qt::LeftButton);
    ExpectCaptionsWhole(creation);  // the rolled statistics and the hardcore choice

    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html><body><h1>How to play</h1></body></html>");
    help.close();
    ASSERT_TRUE(HelpViewer::Open(help.fileName()));
    ExpectCaptionsWhole(HelpViewer::Current());
}

}  // namespace
