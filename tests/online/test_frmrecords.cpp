// The online window's lists as the characters' rules use them, and the
// two record windows.
#include "window_fixture.h"
#include "online/frmchat.h"
#include "online/frmrecords.h"
#include "online/frmtrade.h"
#include "online/frmupload.h"
#include "online/uploadcore.h"
#include "support/widget_helpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {
class RecordWindowsTest : public OnlineWindowTest {};

TEST_F(RecordWindowsTest, RemovingAnEntryLeavesNothingSelectedInItsPlace) {
    W()->show();
    const QString P = QStringLiteral("lstPlayers");
    for (int i = 0; i < 3; ++i) W()->AddListEntry(P, QStringLiteral("entry %1").arg(i), 10 + i);
    W()->SetListIndex(P, 1);
    EXPECT_EQ(W()->ListIndex(P), 1);
    EXPECT_EQ(W()->ListData(P, 2), 12);
    W()->RemoveListEntry(P, 1);
    EXPECT_EQ(W()->ListCount(P), 2);
    EXPECT_EQ(W()->ListIndex(P), -1);
    W()->SetListIndex(P, 0);
    W()->RemoveListEntry(P, 1);  // another entry: the selection stays
    EXPECT_EQ(W()->ListIndex(P), 0);
    W()->SetPlayersCaption(QStringLiteral("Top 50 Player Listing"));
    W()->Set_Buttons(6);
    EXPECT_EQ(W()->ListCount(P), 0);
}

TEST_F(RecordWindowsTest, RecordWindowsRefillInPlaceSortTheInventoryAndCloseWithTheOnlineWindow) {
    W()->show();
    PlayerRecordText p;
    p.labels = {{QStringLiteral("lblName"), QStringLiteral("<b>Aldric</b>")}, {QStringLiteral("lblUser"), QStringLiteral("wren")}};
    p.inventory = {QStringLiteral("Wand"), QStringLiteral("Club"), QStringLiteral("Sturdy Club")};
    p.caption = QStringLiteral("Viewing Player <b>Aldric</b> Rank #1");
    W()->ShowPlayerRecord(p);
    QWidget* record = FindWindow(QStringLiteral("frmPlayerRecord"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isVisible());
    auto* name = FindControl<QLabel>(record, QStringLiteral("lblName"));
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    auto* inv = FindControl<QListWidget>(record, QStringLiteral("lstInv"));
    ASSERT_EQ(inv->count(), 3);
    EXPECT_EQ(inv->item(0)->text(), QStringLiteral("Club"));
    EXPECT_EQ(inv->item(2)->text(), QStringLiteral("Wand"));
    p.inventory = {QStringLiteral("No Items")};
    W()->ShowPlayerRecord(p);
    EXPECT_EQ(FindWindow(QStringLiteral("frmPlayerRecord")), record);  // one window, refilled
    EXPECT_EQ(inv->count(), 1);

    UserRecordText u;
    u.labels = {{QStringLiteral("lblUser"), QStringLiteral("wren")}};
    u.fillList = true;
    u.players = {{QStringLiteral("Player Name: Aldric     Level: 12"), 12}};
    W()->ShowUserRecord(u);
    QWidget* user = FindWindow(QStringLiteral("frmUserRecord"));
    ASSERT_TRUE(user);
    auto* list = FindControl<QListWidget>(user, QStringLiteral("lstPlayers"));
    EXPECT_EQ(list->count(), 1);
    // "View Player" with nothing selected answers on the online window's log.
    FindControl<QPushButton>(user, QStringLiteral("cmdViewPlayer"))->click();
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Please select a player.\n")));
    // The own record keeps the list.
    UserRecordText own;
    own.labels = {{QStringLiteral("lblUser"), QStringLiteral("ash")}};
    W()->ShowUserRecord(own);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(FindControl<QLabel>(user, QStringLiteral("lblUser"))->text(), QStringLiteral("ash"));

    W()->close();
    EXPECT_FALSE(record->isVisible());
    EXPECT_FALSE(user->isVisible());
}
// Names of any length, the character's, a player's and a user's on the
// server and a chat room's: each online window stays on the screen, shows
// a name cut in its label, whole on the pointer, and keeps both ends of a
// caption that names one.
TEST_F(RecordWindowsTest, EveryOnlineWindowStaysOnTheScreenWithNamesOfAnyLength) {
    CurrentPlayer()->SetPlayerName(WideName());
    W()->show();
    W()->Set_Buttons(3);
    QCoreApplication::processEvents();
    ExpectNameCut(FindControl<QLabel>(W(), QStringLiteral("txtCharacterName")), WideName());

    // A player's record names the character and its user; a user's, the
    // user and the real name.
    const std::vector<std::pair<QString, QString>> names = {{QStringLiteral("lblName"), LongName()},
                                                            {QStringLiteral("lblUser"), WideName()}};
    PlayerRecordText p;
    p.labels = names;
    p.caption = QStringLiteral("Viewing Player ") + LongName() + QStringLiteral(" Rank #3");
    W()->ShowPlayerRecord(p);
    UserRecordText u;
    u.labels = names;
    W()->ShowUserRecord(u);
    QCoreApplication::processEvents();
    QWidget* player = FindWindow(QStringLiteral("frmPlayerRecord"));
    QWidget* user = FindWindow(QStringLiteral("frmUserRecord"));
    ASSERT_TRUE(player && user);
    for (QWidget* record : {player, user})
        for (const auto& [label, name] : names) ExpectNameCut(FindControl<QLabel>(record, label), name);
    EXPECT_TRUE(player->windowTitle().startsWith(QStringLiteral("Viewing Player Aldric")));
    EXPECT_TRUE(player->windowTitle().endsWith(QStringLiteral(" Rank #3")));
    EXPECT_TRUE(player->windowTitle().contains(QChar(0x2026)));

    frmChatRoom* room = frmChatRoom::Open();
    room->SetCaption(QStringLiteral("Chatroom: ") + LongName());
    room->AddUser(WideName(), 1);
    EXPECT_TRUE(room->windowTitle().startsWith(QStringLiteral("Chatroom: Aldric")));

    for (QWidget* w : {static_cast<QWidget*>(W()), player, user, static_cast<QWidget*>(room),
                       static_cast<QWidget*>(frmSendMsg::Open(WideName())), static_cast<QWidget*>(frmTrade::Open())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        QCoreApplication::processEvents();
        ExpectWithinScreenWidth(w);
        ExpectCaptionsWhole(w);
    }
    W()->close();
}

}  // namespace
