#include "datastore/faultpoint.h"
#include "shell/frmchange.h"
#include "shell/frmcharacterload.h"
#include "shell/mdlmain.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CharListTest : public ::testing::Test {
protected:
    CharListTest() : fixture(Content()) {}
    static QMap<QString, QString> Content() { return CharacterWindowContent(); }
    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        frmMain::Instance()->Show();
    }
    void TearDown() override {
        SetFaultHook({});
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    QWidget* OpenList() {
        frmMain::Instance()->cmdLoad_Click();
        QWidget* w = FindWindow(QStringLiteral("frmCharacterLoad"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    QListWidget* List(QWidget* w) { return FindControl<QListWidget>(w, QStringLiteral("lstChar")); }
    void Click(QWidget* w, const char* button) {
        auto* b = FindControl<QPushButton>(w, QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static QStringList Rows(QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text() + QStringLiteral(" #") + list->item(i)->data(Qt::UserRole).toString();
        return rows;
    }

    FixtureDb fixture;
    ScriptedBoxes boxes;
};

TEST_F(CharListTest, ListsEveryStoredCharacterByNameAndLevelWithItsNumber) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Ann Lee"), 12);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 1);
    QWidget* w = OpenList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Load Character"));
    EXPECT_FALSE(frmMain::Instance()->isVisible());
    auto* list = List(w);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bo\t7 #1"), QStringLiteral("Ann Lee\t12 #2"),
                                       QStringLiteral("Cy\t1 #3")}));
    // Filling again (as every activation does) lists no row twice.
    qobject_cast<frmCharacterLoad*>(w)->Fill_Character_List();
    EXPECT_EQ(list->count(), 3);
}

TEST_F(CharListTest, LoadRefusesWithoutRowsOrSelectionAndElseLoadsAndCloses) {
    QWidget* w = OpenList();
    Click(w, "cmdLoad");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("There are no characters to load, Please create one."));
    w->close();
    FlushClosedWindows();

    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7, 3);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    w = OpenList();
    boxes.Clear();
    // Taking the focus makes the first row current without choosing it.
    List(w)->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    Click(w, "cmdLoad");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Please select a character first."));
    EXPECT_TRUE(w->isVisible());

    boxes.Clear();
    List(w)->setCurrentRow(0);
    Click(w, "cmdLoad");
    EXPECT_EQ(boxes.Count(), 0u);
    FlushClosedWindows();
    EXPECT_EQ(FindWindow(QStringLiteral("frmCharacterLoad")), nullptr);
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), 1);
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Bo"));
    EXPECT_TRUE(frmMain::Instance()->isVisible());
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtName"))->text(), QStringLiteral("Bo"));
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtLevel"))->text(), QStringLiteral("7"));
}

// A character sent for transfer whose answer was never settled may already
// be on the server: the list says why it waits, and refuses to load it.
TEST_F(CharListTest, ACharacterWaitingForItsTransferIsListedWithWhyAndNotLoaded) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    const Int32 cy = StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    ASSERT_TRUE(fixture.Db().Transfer_Mark(cy, QString(64, QLatin1Char('a')), QStringLiteral("wren")));
    QWidget* w = OpenList();
    auto* list = List(w);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bo\t7 #1"),
                                       QStringLiteral("Cy\t2 (waiting for the online server to confirm its transfer) #2")}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Cy waits for the online server to confirm its transfer and cannot be "
                                                "loaded. Log in online as wren to settle it."));
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_TRUE(w->isVisible());

    // Settled (the server never stored it): it loads as any other.
    ASSERT_TRUE(fixture.Db().Transfer_Unmark(cy, QString(64, QLatin1Char('a'))));
    qobject_cast<frmCharacterLoad*>(w)->Fill_Character_List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Cy"));
}

TEST_F(CharListTest, ADoubleClickLoadsTheRow) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    QWidget* w = OpenList();
    auto* list = List(w);
    list->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    FlushClosedWindows();
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Cy"));
    EXPECT_EQ(FindWindow(QStringLiteral("frmCharacterLoad")), nullptr);
}

TEST_F(CharListTest, DeleteAsksAndRefusesTheLoadedCharacter) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    StoreCharacter(fixture.Db(), QStringLiteral("Di"), 3);
    CurrentPlayer() = fixture.Db().Player_Get(2);
    QWidget* w = OpenList();
    auto* list = List(w);

    // Nothing chosen: nothing happens.
    Click(w, "cmdDelete");
    EXPECT_EQ(boxes.Count(), 0u);

    // The loaded character can be chosen (and loaded), not deleted.
    list->setCurrentRow(1);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Cannot delete the loaded character."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    EXPECT_EQ(list->count(), 3);

    // No: nothing changes and no further box.
    boxes.Clear();
    list->setCurrentRow(0);
    boxes.Answer(box::Answer::No);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to delete this character?"));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Character delete"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("1|Bo|7|2|Cy|2|3|Di|3|"));

    // Yes: the row and the character go.
    boxes.Clear();
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character deleted."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Cy\t2 #2"), QStringLiteral("Di\t3 #3")}));
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("2|Cy|2|3|Di|3|"));
}

TEST_F(CharListTest, DeletingACharacterNoLongerStoredSaysSoAndKeepsTheRow) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    QWidget* w = OpenList();
    ASSERT_TRUE(fixture.Db().Player_Delete(1));  // gone behind the list's back
    List(w)->setCurrentRow(0);
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player not in database."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    EXPECT_EQ(List(w)->count(), 2);
}

TEST_F(CharListTest, TheDescriptionEditorSavesOnYesAndReportsAFailedSave) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    CurrentPlayer() = fixture.Db().Player_Get(1);
    CurrentPlayer()->SetPlayerDesc(QStringLiteral("Old words."));
    frmMain::Instance()->Show();
    frmMain::Instance()->cmdChange_Click();
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Description"));
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Old words."));

    desc->setPlainText(QStringLiteral("New words."));
    boxes.Answer(box::Answer::No);
    Click(w, "cmdSave");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Do you wish to change your character description?"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    EXPECT_EQ(boxes.Last().icon(), 0);
    EXPECT_EQ(CurrentPlayer()->PlayerDesc(), QStringLiteral("Old words."));

    boxes.Clear();
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdSave");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character Saved."));
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), QStringLiteral("New words."));
    EXPECT_TRUE(w->isVisible());

    // A save that fails is not reported as saved.
    boxes.Clear();
    desc->setPlainText(QStringLiteral("Lost words."));
    SetFaultHook([](const char* point) {
        if (QByteArray(point) == "Player_Update.row") throw BMError(3000, QStringLiteral("disk full"));
    });
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdSave");
    SetFaultHook({});
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error saving."));
    for (const auto& b : boxes.Boxes()) EXPECT_NE(b.text, QStringLiteral("Character Saved."));
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), QStringLiteral("New words."));
}

// Typed at the start of the stored words, with a no-break space and a
// Return: the file and the character hold every character as typed.
TEST_F(CharListTest, TheDescriptionEditorStoresTheDescriptionAsTyped) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    CurrentPlayer() = fixture.Db().Player_Get(1);
    CurrentPlayer()->SetPlayerDesc(QStringLiteral("Old\u00A0words."));
    frmMain::Instance()->Show();
    LeftClick(FindControl<QPushButton>(frmMain::Instance(), QStringLiteral("cmdChange")));
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    ASSERT_NE(w, nullptr);
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    desc->setFocus();
    TypeKeys(desc, QStringLiteral("Short\u00A0and brave.\n"));
    boxes.Answer(box::Answer::Yes);
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdSave")));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character Saved."));
    const QString typed = QStringLiteral("Short\u00A0and brave.\nOld\u00A0words.");
    EXPECT_EQ(CurrentPlayer()->PlayerDesc(), typed);
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), typed);
}

TEST_F(CharListTest, TheDescriptionEditorTakesAtMost254CharactersTyped) {
    CurrentPlayer()->SetPlayerNum(1);
    frmChange::Open();
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    desc->insertPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(desc->toPlainText().size(), 254);
}

// The windows the menu hides itself for bring it back however they close.
TEST_F(CharListTest, EveryWindowTheMenuHidesForShowsItAgainWhenItCloses) {
    struct Case {
        const char* button;
        const char* window;
        const char* closeButton;  // nullptr: the close box
    };
    const Case cases[] = {
        {"cmdCreate", "frmNewChar", "cmdClose"}, {"cmdCreate", "frmNewChar", nullptr},
        {"cmdLoad", "frmCharacterLoad", "cmdClose"}, {"cmdLoad", "frmCharacterLoad", nullptr},
        {"cmdChange", "frmChange", "cmdClose"},  {"cmdChange", "frmChange", nullptr},
    };
    frmMain* menu = frmMain::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.closeButton ? " by its button" : " by its close box"));
        // Change Description needs a character.
        CurrentPlayer() = std::make_shared<clsPlayer>();
        CurrentPlayer()->SetPlayerNum(1);
        menu->Show();
        FindControl<QPushButton>(menu, QString::fromLatin1(c.button))->click();
        QWidget* w = FindWindow(QString::fromLatin1(c.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(menu->isVisible());
        if (c.closeButton)
            Click(w, c.closeButton);
        else
            w->close();
        FlushClosedWindows();
        EXPECT_EQ(FindWindow(QString::fromLatin1(c.window)), nullptr);
        EXPECT_TRUE(menu->isVisible());
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
