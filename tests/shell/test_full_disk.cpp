// The character windows on a full disk: a new character, a deletion and a
// new description that the data file refuses are told once, in the file's
// plain words, and the characters stay as they were.
#include "model/random.h"
#include "shell/frmcharacterload.h"
#include "shell/mdlmain.h"
#include "support/full_disk.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The whole list of boxes other than questions must equal exactly this one text. A second box, a
// missing box or other wording fails the case.
const QString kDiskFull = QStringLiteral("The data file could not be written: the disk is full. Nothing was changed.");

struct FullDiskWindows : ::testing::Test {
    void SetUp() override {
        fixture.Open();
        // The program folder is pointed at the fixture file's folder, so the windows open the file
        // whose disk the test fills. TearDown clears the folder again.
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        // Two stored characters give the load window rows to delete from and give Stored something
        // to compare.
        StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
        StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
        frmMain::Instance()->Show();
    }
    void TearDown() override {
        // The disk is freed before the windows are deleted, so their teardown does not meet a full
        // disk.
        disk.Free();
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    void Click(const QString& window, const char* button) {
        auto* b = FindControl<QPushButton>(FindWindow(window), QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        LeftClick(b);
    }
    // What the file holds of its characters.
    QString Stored() {
        // The file's character list is joined with the description of each of numbers 1 to 3 that
        // has a record. An added, removed or re-described character changes the string, and
        // numbers without a record are skipped.
        QString t = fixture.Db().Get_All_Players();
        for (Int32 n : {1, 2, 3})
            if (const auto p = fixture.Db().Player_Get(n)) t += QStringLiteral(" %1:%2").arg(n).arg(p->PlayerDesc());
        return t;
    }

    // It is declared before fixture, so it is constructed first and destroyed after the fixture.
    FullDisk disk;  // under the data file from its opening
    FixtureDb fixture{CharacterWindowContent()};
    ScriptedBoxes boxes;
};

TEST_F(FullDiskWindows, EachRefusedWriteIsToldOnceAndChangesNoCharacter) {
    struct Case {
        const char* what;
        std::function<void(FullDiskWindows&)> act;
    };
    const Case cases[] = {
        {"a new character",
         [](FullDiskWindows& t) {
             frmMain::Instance()->cmdCreate_Click();
             FindControl<QLineEdit>(FindWindow(QStringLiteral("frmNewChar")), QStringLiteral("txtName"))
                 ->setText(QStringLiteral("Di"));
             // Five scripted rolls of 0.5 make the re-roll fixed. The source is unset again before
             // Keep, so no later step draws from it.
             ScriptedRandomSource rolls({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
             SetRandomSource(&rolls);
             t.Click(QStringLiteral("frmNewChar"), "cmdReRoll");
             SetRandomSource(nullptr);
             t.Click(QStringLiteral("frmNewChar"), "cmdKeep");
         }},
        {"deleting a character",
         [](FullDiskWindows& t) {
             frmMain::Instance()->cmdLoad_Click();
             // The second row is chosen, and the Yes queued next answers the delete window's
             // question.
             FindControl<QListWidget>(FindWindow(QStringLiteral("frmCharacterLoad")), QStringLiteral("lstChar"))
                 ->setCurrentRow(1);
             t.boxes.Answer(box::Answer::Yes);
             t.Click(QStringLiteral("frmCharacterLoad"), "cmdDelete");
         }},
        {"a new description",
         [](FullDiskWindows& t) {
             // The change window works on the current player, so stored character 1 is made
             // current first.
             CurrentPlayer() = t.fixture.Db().Player_Get(1);
             frmMain::Instance()->cmdChange_Click();
             FindControl<QPlainTextEdit>(FindWindow(QStringLiteral("frmChange")), QStringLiteral("txtDesc"))
                 ->setPlainText(QStringLiteral("New words."));
             t.boxes.Answer(box::Answer::Yes);
             t.Click(QStringLiteral("frmChange"), "cmdSave");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot is taken while the disk still has room.
        const QString before = Stored();
        boxes.Clear();
        // The disk is filled only after the snapshot and just before the action, so the action's
        // own write is what meets the full disk.
        disk.Fill(QFileInfo(fixture.Path()).absolutePath());
        c.act(*this);
        // The window's confirmation is a Yes/No box and is left out. Everything else counts as
        // told.
        QStringList told;  // every box but the window's own question
        for (const RecordedBox& b : boxes.Boxes())
            if (b.buttons() != box::Buttons::YesNo) told << b.text;
        EXPECT_EQ(told, QStringList{kDiskFull});
        // A refused count above zero shows the write was really attempted and turned away, rather
        // than never made.
        EXPECT_GT(disk.Refused(), 0);
        disk.Free();
        // The file is read back after Free, so the comparison is not disturbed by the full disk.
        EXPECT_EQ(Stored(), before);
        // Each case starts from fresh windows and a shown menu, so nothing an action left open
        // carries into the next.
        DeleteGameWindows();
        frmMain::Instance()->Show();
    }
}

}  // namespace
