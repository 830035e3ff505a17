// The message boxes and the windows a new player meets, at their own size:
// wide enough for their title, and every caption drawn whole.
#include "datastore/bmdb.h"
#include "mapgen/frmmakemap.h"
#include "model/msgbox.h"
#include "model/random.h"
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
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Within the screen too, a box that quotes a name of any length.
TEST(MessageBoxes, ShowTheirTitleAndTextWholeAtTheirOwnSize) {
    // Pairs the text a box must show whole with the title it must carry; several texts share one
    // title so the title check is not the only thing setting the width.
    struct Case {
        QString text;
        QString title;
    };
    const QString brindlemoor = QStringLiteral("Brindlemoor");
    // A long reason, joined with a long and with a wide name through CannotLoadWords, gives the
    // two texts whose length depends on the name.
    const QString unknownSpell = QStringLiteral("it knows spell 4, which the game content of the data file does not hold");
    const Case cases[] = {
        {QStringLiteral("Player Created."), brindlemoor},
        {QStringLiteral("Error saving."), brindlemoor},
        {QStringLiteral("Please roll first before saving."), QStringLiteral("Roll")},
        {QStringLiteral("You cannot have a character named that."), QStringLiteral("Rename")},
        {QStringLiteral("You must complete a previous Dungeon."), QStringLiteral("Select a dungeon")},
        {QStringLiteral("Please load or create a new character. This is the character you will be using the online "
                        "options with."),
         brindlemoor},
        {clsBMDB::CannotLoadWords(LongName(), unknownSpell), brindlemoor},
        {clsBMDB::CannotLoadWords(WideName(), unknownSpell), brindlemoor},
    };
    // WhenModal gets the checks before Show is called, and the handler ends by clicking Ok, which
    // is the answer Show is expected to return.
    for (const Case& c : cases) {
        // The trace carries the first 40 characters of the text, so a failure names its case
        // without printing a whole long text.
        SCOPED_TRACE(c.text.left(40).toStdString());
        const QString& text = c.text;
        const QString& title = c.title;
        // Without this flag a box that never opened would pass, since every other check lives
        // inside the handler.
        bool seen = false;
        WhenModal([&](QWidget* m) {
            seen = true;
            EXPECT_EQ(m->windowTitle(), title);
            EXPECT_GE(m->width(), TitleNeeds(title));
            // A box fits any screen, the test's own too.
            const QRect screen = m->screen()->availableGeometry(), frame = m->frameGeometry();
            // frameGeometry includes the window frame, so the whole drawn window, not only its
            // client area, must lie between the screen's left and right edges.
            EXPECT_TRUE(frame.left() >= screen.left() && frame.right() <= screen.right())
                << frame.width() << " wide at " << frame.left() << " on a screen of " << screen.width();
            // The label is matched on the exact text, so a box that split or changed the text
            // leaves shown null and fails; if several match, the last one is kept.
            QLabel* shown = nullptr;
            for (QLabel* l : m->findChildren<QLabel*>())
                if (l->text() == text) shown = l;
            EXPECT_TRUE(shown);
            if (shown) {
                // The label's rectangle, mapped into the box's coordinates, must lie wholly inside
                // the box, or part of the caption would be clipped.
                EXPECT_TRUE(m->rect().contains(QRect(shown->mapTo(m, QPoint(0, 0)), shown->size())));
                // A wrapping label needs the height it asks for at its present width; a label that
                // does not wrap needs its minimum size hint, in height and in width.
                const int needs = shown->wordWrap() ? shown->heightForWidth(shown->width())
                                                    : shown->minimumSizeHint().height();
                EXPECT_GE(shown->height(), needs);
                if (!shown->wordWrap()) {
                    EXPECT_GE(shown->width(), shown->minimumSizeHint().width());
                }
            }
            // Clicking Ok from inside the handler is what closes the modal box and lets Show
            // return.
            auto* ok = qobject_cast<QMessageBox*>(m)->button(QMessageBox::Ok);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        // Each case gets its own QtMessageBoxes, so nothing is carried over from the previous box.
        QtMessageBoxes boxes;
        EXPECT_EQ(boxes.Show(text, box::Buttons::OkOnly, title), box::Answer::Ok);
        EXPECT_TRUE(seen);
    }
}

// Opens the fixture data file for each test and points the program folder at its directory, so
// files the program looks up there, such as the help file below, sit beside the data file.
class NewPlayerWindows : public ::testing::Test {
protected:
    NewPlayerWindows() : fixture(CharacterWindowContent()) {}
    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
    }
    // TearDown removes the help viewer and every game window and clears the program folder, so the
    // next test starts with no windows and no folder.
    void TearDown() override {
        delete HelpViewer::Current();
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    FixtureDb fixture;
    // Records the boxes the game shows instead of displaying them; LongNames reads them through
    // Count, Last and Clear.
    ScriptedBoxes boxes;
};

TEST_F(NewPlayerWindows, ShowTheirTitlesAndCaptionsWholeAtTheirOwnSize) {
    {
        // Kept in its own scope so the licence window is destroyed before the menu is shown.
        frmLicense licence;
        licence.show();
        ExpectCaptionsWhole(&licence);
    }

    // The menu with a character, every button enabled and every value shown.
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerNum(5);
    p->SetPlayerName(QStringLiteral("Aldric"));
    p->SetDUNGEON(1);
    // The player is made current before the menu is shown, so the menu is checked showing this
    // character.
    CurrentPlayer() = p;
    frmMain::Instance()->Show();
    ExpectCaptionsWhole(frmMain::Instance());
    ExpectCaptionsWhole(frmAbout::Open());
    ExpectCaptionsWhole(frmChange::Open());
    ExpectCaptionsWhole(frmCharacterLoad::Open());

    // The creation window is opened by the menu's handler and found afterwards by its object name.
    frmMain::Instance()->cmdCreate_Click();
    QWidget* creation = FindWindow(QStringLiteral("frmNewChar"));
    ASSERT_TRUE(creation);
    ExpectCaptionsWhole(creation);  // the first page, with the longest race text
    // Choosing another race changes the race text, so the captions are checked again at the new
    // text.
    QTest::mouseClick(FindControl<QRadioButton>(creation, QStringLiteral("optRace(2)")), Qt::LeftButton);
    ExpectCaptionsWhole(creation);
    QTest::mouseClick(FindControl<QPushButton>(creation, QStringLiteral("Command1")), Qt::LeftButton);
    ExpectCaptionsWhole(creation);  // the rolled statistics and the hardcore choice

    // Writes a minimal HTML page as bmhelp.hlp in the program folder so the help viewer has a file
    // to open and lay out.
    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html><body><h1>How to play</h1></body></html>");
    help.close();
    ASSERT_TRUE(HelpViewer::Open(help.fileName()));
    ExpectCaptionsWhole(HelpViewer::Current());
}

// A name of any length: the windows that show it stay on the screen with
// every button within reach, and show it cut, whole on the pointer; the
// character keeps it whole.
class LongNames : public NewPlayerWindows {
protected:
    // The menu is a single shared instance, reached through this shorthand.
    frmMain* Menu() { return frmMain::Instance(); }
    template <typename T>
    T* In(QWidget* w, const char* name) {
        // A missing control records a failure naming it and returns null, so the caller's own
        // check or use decides how the test stops.
        T* c = FindControl<T>(w, QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // As a player makes one: the name typed over the first, a roll, Finish.
    void Create(const QString& name) {
        // The menu is shown first because the Create button is clicked on it.
        Menu()->Show();
        QTest::mouseClick(In<QPushButton>(Menu(), "cmdCreate"), Qt::LeftButton);
        QWidget* creation = FindWindow(QStringLiteral("frmNewChar"));
        ASSERT_TRUE(creation);
        auto* box = In<QLineEdit>(creation, "txtName");
        // Selecting all first makes the typed name replace whatever the box already holds.
        box->selectAll();
        TypeKeys(box, name);
        // Fixed values give a known roll; the source is removed straight after the click so no
        // later draw reaches this local after it is gone.
        ScriptedRandomSource roll{0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        SetRandomSource(&roll);
        QTest::mouseClick(In<QPushButton>(creation, "Command1"), Qt::LeftButton);
        SetRandomSource(nullptr);
        QTest::mouseClick(In<QPushButton>(creation, "cmdKeep"), Qt::LeftButton);
        // Finish must show exactly one box, "Player Created."; clearing it lets the tests count
        // the boxes of their own steps from zero.
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Player Created."));
        boxes.Clear();
        // The menu lays itself out anew for what it shows.
        QCoreApplication::processEvents();
    }
};

TEST_F(LongNames, TheMainMenuStaysOnTheScreenAndBeginsTheAdventureOnAClick) {
    int adventures = 0;
    QWidget adventure;
    adventure.setObjectName(QStringLiteral("frmStart"));
    // Replaces the start of the adventure with a function that counts its calls, unloads
    // frmMakeMap and returns a plain widget named frmStart.
    GameEntry::InstallAdventure([&](Int32) -> QWidget* {
        ++adventures;
        frmMakeMap::Unload();
        return &adventure;
    });
    // Each name makes a new character through the creation window, then checks the menu that shows
    // it.
    for (const QString& name : {LongName(), WideName()}) {
        SCOPED_TRACE(name.left(8).toStdString());
        Create(name);
        ASSERT_TRUE(Menu()->isVisible());
        EXPECT_EQ(CurrentPlayer()->PlayerName(), name);
        // The stored row, read back by the player's number, must hold the whole name, not the cut
        // one the menu draws.
        EXPECT_EQ(fixture.Db().Player_Get(CurrentPlayer()->PlayerNum())->PlayerName(), name);
        ExpectWithinScreenWidth(Menu());
        ExpectCaptionsWhole(Menu());
        ExpectNameCut(In<QLabel>(Menu(), "txtName"), name);

        // The player's click lands where the button is drawn, on the screen.
        auto* begin = In<QPushButton>(Menu(), "cmdBegin");
        // The click goes to the menu's window at the button's mapped centre, so it only reaches
        // the button if the button really is drawn there, and that point must lie on the available
        // screen.
        const QPoint middle = begin->rect().center();
        EXPECT_TRUE(Menu()->screen()->availableGeometry().contains(begin->mapToGlobal(middle)));
        // Reset here because the previous name's click already counted one adventure.
        adventures = 0;
        QTest::mouseClick(Menu()->windowHandle(), Qt::LeftButton, Qt::NoModifier, begin->mapTo(Menu(), middle));
        EXPECT_EQ(adventures, 1);
        EXPECT_EQ(boxes.Count(), 0u);
        // Beginning the adventure hides the menu.
        EXPECT_FALSE(Menu()->isVisible());
    }
}

TEST_F(LongNames, TheListShowsEachRowsLevelAndWhyAndLoadsTheWholeName) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 3);
    const Int32 wide = StoreCharacter(fixture.Db(), WideName(), 7);
    const Int32 waiting = StoreCharacter(fixture.Db(), LongName(), 12);
    // The third character, with the long name, is marked as waiting for a transfer under the
    // online user wren, which adds the waiting text to its row.
    ASSERT_TRUE(fixture.Db().MarkTransfer(waiting, QString(64, QLatin1Char('a')), QStringLiteral("wren")));
    Menu()->Show();
    QTest::mouseClick(In<QPushButton>(Menu(), "cmdLoad"), Qt::LeftButton);
    QWidget* w = FindWindow(QStringLiteral("frmCharacterLoad"));
    ASSERT_TRUE(w);
    QCoreApplication::processEvents();
    ExpectWithinScreenWidth(w);
    ExpectCaptionsWhole(w);
    auto* list = In<QListWidget>(w, "lstChar");
    ASSERT_EQ(list->count(), 3);
    // Metrics of the list's own font, used below to rebuild where each row's level is drawn.
    const QFontMetrics fm(list->font());
    struct Row {
        const QString name;
        const char* rest;
        bool cut;
    };
    // The expected rows in list order, each with the tab and level that follow the name; only the
    // short name is shown uncut.
    const Row rows[] = {{QStringLiteral("Bo"), "\t3", false},
                        {WideName(), "\t7", true},
                        {LongName(), "\t12 (waiting for the online server to confirm its transfer)", true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString row = list->item(i)->text();
        const QString rest = QString::fromLatin1(rows[i].rest);
        EXPECT_TRUE(row.endsWith(rest)) << row.toStdString();
        // Removing the expected tail leaves the name as the row draws it.
        const QString name = row.chopped(rest.size());
        if (rows[i].cut) {
            // A cut name ends in an ellipsis, what comes before it must be a prefix of the whole
            // name, and the tooltip carries the whole name.
            EXPECT_TRUE(name.endsWith(QChar(0x2026)));
            EXPECT_TRUE(rows[i].name.startsWith(name.chopped(1)));
            EXPECT_EQ(WholeToolTip(list->item(i)->toolTip()), rows[i].name);
            ExpectToolTipOnScreen(list->item(i)->toolTip(), list);
        } else {
            EXPECT_EQ(name, rows[i].name);
        }
        // The row within the list, its level at the tab stop or after the name.
        EXPECT_LE(std::max(fm.averageCharWidth() * 120 / 4, fm.horizontalAdvance(name) + fm.averageCharWidth()) +
                      fm.horizontalAdvance(rest.mid(1)),
                  list->viewport()->width());
    }

    // The reason names it cut and still shows whole in its lines.
    ClickRow(list, 2);
    // Choosing the waiting row shows its reason, which quotes the name cut in the label and whole
    // in the tooltip.
    auto* reason = In<QLabel>(w, "lblReason");
    const QString whole = QStringLiteral("%1 was sent for transfer under the online user wren and waits for the online "
                                         "server's answer. Log in online as wren to settle it.")
                              .arg(LongName());
    EXPECT_EQ(WholeToolTip(reason->toolTip()), whole);
    ExpectToolTipOnScreen(reason->toolTip(), reason);
    EXPECT_TRUE(reason->text().endsWith(QStringLiteral("\u2026 was sent for transfer under the online user wren and "
                                                       "waits for the online server's answer. Log in online as wren "
                                                       "to settle it.")))
        << reason->text().toStdString();
    // The reason wraps, so it must be tall enough for its text at its present width.
    EXPECT_LE(reason->heightForWidth(reason->width()), reason->height());

    // Loading the wide-named row must make that stored character current, with its whole name.
    ClickRow(list, 1);
    QTest::mouseClick(In<QPushButton>(w, "cmdLoad"), Qt::LeftButton);
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), wide);
    EXPECT_EQ(CurrentPlayer()->PlayerName(), WideName());
    // Lets the menu lay itself out for the newly loaded name before its width and label are
    // checked.
    QCoreApplication::processEvents();
    ExpectWithinScreenWidth(Menu());
    ExpectNameCut(In<QLabel>(Menu(), "txtName"), WideName());
}

}  // namespace
