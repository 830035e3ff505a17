// The display options dialog: what it shows on opening, colours, filters,
// the defaults button and the save on every way of closing.
#include "adventure/frmoptions.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/player.h"
#include "shell/bgrcolor.h"
#include "shell/mdlmain.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Display defaults are set both before and after each test because the dialog reads and writes
// globals. The player is number 1, whose settings Stored reads back.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mdlMain::Set_Default_Display();
        fixture.Open();
        CurrentPlayer() = std::make_shared<clsPlayer>();
        CurrentPlayer()->SetPlayerNum(1);
    }
    void TearDown() override {
        mdlMain::Set_Default_Display();
        CurrentPlayer() = std::make_shared<clsPlayer>();
    }
    // Reads the text colour of the row's "(1)" label as a BGR value, or −1 when the label is
    // missing.
    static Int32 SampleColor(frmOptions& dlg, const char* row) {
        auto* l = FindControl<QLabel>(&dlg, QStringLiteral("%1(1)").arg(QLatin1String(row)));
        EXPECT_NE(l, nullptr) << row;
        return l ? ToBgrColor(l->palette().color(QPalette::WindowText)) : -1;
    }
    // Answers the next colour dialog with a colour, or cancels it.
    static void AnswerColor(std::optional<Int32> colour) {
        WhenModal([colour](QWidget* m) {
            auto* d = qobject_cast<QColorDialog*>(m);
            ASSERT_NE(d, nullptr);
            if (colour) {
                d->setCurrentColor(BgrColor(*colour));
                d->accept();
            } else {
                d->reject();
            }
        });
    }
    std::vector<Int32> Stored() { return fixture.Db().Player_Settings_Load(1); }

    FixtureDb fixture;
    ScriptedBoxes boxes;
};

// On opening, the dialog reflects the globals in force: the full family list with DisplayFont
// selected, the sample font, colours, filters, and eight colour buttons numbered 0 to 7.
TEST_F(OptionsTest, OpensOnTheFontColoursAndFiltersInForce) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    DisplayFont = families.last();
    Color_MonsterHit = 0x123456;
    Filter_MonsterMiss = num::True;
    frmOptions dlg;
    auto* fonts = FindControl<QComboBox>(&dlg, QStringLiteral("cmbFonts"));
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->count(), families.size());
    EXPECT_EQ(fonts->currentText(), families.last());
    EXPECT_EQ(FindControl<QLabel>(&dlg, QStringLiteral("lblShowFont"))->font().family(), families.last());
    EXPECT_EQ(SampleColor(dlg, "lblMonsterHit"), 0x123456);
    EXPECT_EQ(SampleColor(dlg, "lblPlayerHit"), 0xFFFF);
    EXPECT_FALSE(FindControl<QCheckBox>(&dlg, QStringLiteral("chkPlayerMiss"))->isChecked());
    EXPECT_TRUE(FindControl<QCheckBox>(&dlg, QStringLiteral("chkMonsterMiss"))->isChecked());
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(FindControl<QPushButton>(&dlg, QStringLiteral("cmdColors(%1)").arg(i)), nullptr) << i;
}

// Picks an entry of the font list as the player does: opens the list with a
// click and clicks the entry's row.
void ClickFont(QComboBox* fonts, int row) {
    // Real clicks go through the popup the way a player's would. The wait is capped by
    // kHangLimitMs, and scrollTo gives the row a visible rect to click.
    QTest::mouseClick(fonts, Qt::LeftButton);
    QAbstractItemView* view = fonts->view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, kHangLimitMs));
    const QModelIndex index = view->model()->index(row, fonts->modelColumn());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(view->isVisible());
}

// A stored font the system lacks (Arial, the default, on most Linux
// desktops) is drawn in a stand-in family: the list shows that family, and
// the stored name stays until the player picks a font.
TEST_F(OptionsTest, AFontTheSystemLacksShowsTheFamilyInUseAndKeepsItsName) {
    const QStringList families = QFontDatabase::families();
    for (const QString& missing : {QStringLiteral("Arial"), QStringLiteral("No Such Font Anywhere")}) {
        if (families.contains(missing)) continue;
        SCOPED_TRACE(missing.toStdString());
        DisplayFont = missing;
        // QFontInfo reports the family actually used for the missing name, and that family must be
        // one the list holds.
        const QString inUse = QFontInfo(QFont(missing)).family();
        ASSERT_TRUE(families.contains(inUse)) << inUse.toStdString();
        {
            frmOptions dlg;
            dlg.show();
            auto* fonts = FindControl<QComboBox>(&dlg, QStringLiteral("cmbFonts"));
            EXPECT_EQ(fonts->currentText(), inUse);
            EXPECT_EQ(DisplayFont, missing);
            EXPECT_EQ(QFontInfo(FindControl<QLabel>(&dlg, QStringLiteral("lblShowFont"))->font()).family(), inUse);
            dlg.close();
        }
        EXPECT_EQ(DisplayFont, missing) << "opening and closing is no choice";

        // Picking the shown family, or any other, is.
        for (const int offset : {0, 1}) {
            DisplayFont = missing;
            frmOptions dlg;
            dlg.show();
            auto* fonts = FindControl<QComboBox>(&dlg, QStringLiteral("cmbFonts"));
            // If the shown family is the last row, adding 1 wraps to row 0.
            const int row = (fonts->findText(inUse) + offset) % fonts->count();
            ClickFont(fonts, row);
            EXPECT_EQ(DisplayFont, fonts->itemText(row)) << offset;
        }
    }
}

TEST_F(OptionsTest, ChoosingAFontSetsTheFontInUseAndTheSample) {
    frmOptions dlg;
    auto* fonts = FindControl<QComboBox>(&dlg, QStringLiteral("cmbFonts"));
    ASSERT_GT(fonts->count(), 0);
    fonts->setCurrentIndex(0);
    EXPECT_EQ(DisplayFont, fonts->itemText(0));
    EXPECT_EQ(FindControl<QLabel>(&dlg, QStringLiteral("lblShowFont"))->font().family(), fonts->itemText(0));
}

// Button 0 sets Color_PlayerHit (stored at 6) and button 7 sets Color_Mantra (stored at 13).
// Cancel neither reverts these changes nor skips the save.
TEST_F(OptionsTest, TwoColoursChangedAndCancelKeepsAndStoresBoth) {
    frmOptions dlg;
    AnswerColor(0x0000AA);
    dlg.cmdColors_Click(0);
    AnswerColor(0x00BB00);
    dlg.cmdColors_Click(7);
    EXPECT_EQ(Color_PlayerHit, 0x0000AA);
    EXPECT_EQ(Color_Mantra, 0x00BB00);
    EXPECT_EQ(SampleColor(dlg, "lblMantra"), 0x00BB00);
    FindControl<QPushButton>(&dlg, QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(Color_PlayerHit, 0x0000AA);
    const std::vector<Int32> s = Stored();
    EXPECT_EQ(s[6], 0x0000AA);
    EXPECT_EQ(s[13], 0x00BB00);
    EXPECT_EQ(s[7], 0xFF);  // untouched rows are stored as they stand
}

// Rejecting the colour dialog leaves the colour and its sample unchanged and opens no message box.
TEST_F(OptionsTest, ACancelledColourDialogChangesNothingAndSaysNothing) {
    frmOptions dlg;
    AnswerColor(std::nullopt);
    dlg.cmdColors_Click(3);
    EXPECT_EQ(Color_PlayerDie, 0xFF0000);
    EXPECT_EQ(SampleColor(dlg, "lblPlayerDie"), 0xFF0000);
    EXPECT_EQ(boxes.Count(), 0u);
}

// cmdDefault resets only the colours and repaints their samples; the font and the filters stay as
// set.
TEST_F(OptionsTest, DefaultColorsResetsTheColoursOnlyAndRepaintsTheSamples) {
    const QString font = QFontDatabase::families().value(0);
    DisplayFont = font;
    Color_GetItem = 0x111111;
    Color_SpellCast = 0x222222;
    Filter_PlayerMiss = num::True;
    frmOptions dlg;
    FindControl<QPushButton>(&dlg, QStringLiteral("cmdDefault"))->click();
    EXPECT_EQ(Color_GetItem, 0xFFFF);
    EXPECT_EQ(Color_SpellCast, 0xFFFF00);
    EXPECT_EQ(SampleColor(dlg, "lblGetItem"), 0xFFFF);
    EXPECT_EQ(SampleColor(dlg, "lblLevelChange"), 0xFFFF00);
    EXPECT_EQ(DisplayFont, font);
    EXPECT_EQ(Filter_PlayerMiss, num::True);
    EXPECT_TRUE(FindControl<QCheckBox>(&dlg, QStringLiteral("chkPlayerMiss"))->isChecked());
}

// Each click updates its filter at once, and two clicks restore it. Closing stores the filters at
// 14 and 15 as −1 and 0.
TEST_F(OptionsTest, FiltersFollowTheBoxesAtOnceAndTheCloseBoxStoresThem) {
    frmOptions dlg;
    dlg.show();
    FindControl<QCheckBox>(&dlg, QStringLiteral("chkPlayerMiss"))->click();
    EXPECT_EQ(Filter_PlayerMiss, num::True);
    FindControl<QCheckBox>(&dlg, QStringLiteral("chkMonsterMiss"))->click();
    FindControl<QCheckBox>(&dlg, QStringLiteral("chkMonsterMiss"))->click();
    EXPECT_EQ(Filter_MonsterMiss, num::False);
    dlg.close();
    const std::vector<Int32> s = Stored();
    EXPECT_EQ(s[14], -1);
    EXPECT_EQ(s[15], 0);
}

// After OK has saved, closing the dialog does not save again, so the value changed later is never
// stored.
TEST_F(OptionsTest, OkStoresOnceEvenWhenClosedAgain) {
    frmOptions dlg;
    dlg.show();
    Color_MonsterDrop = 0x0A0B0C;
    FindControl<QPushButton>(&dlg, QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(Stored()[8], 0x0A0B0C);
    Color_MonsterDrop = 0x333333;
    dlg.close();
    EXPECT_EQ(Stored()[8], 0x0A0B0C);
}

}  // namespace
