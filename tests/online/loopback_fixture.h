#pragma once
// The online window logged in to the real server on a loopback port, with
// accounts made in the server's store, and a second user of the test's own.
#include "loopback_server.h"
#include "window_fixture.h"
#include "wire_peer.h"
#include "online/frmupload.h"
#include "online/onlinesettings.h"
#include "server/onlineserver.h"
#include "server/passwords.h"
#include "server/store.h"

#include <QLineEdit>
#include <QTemporaryDir>

class LoopbackTest : public OnlineWindowTest {
protected:
    QTemporaryDir dir;
    server::Store store;
    std::unique_ptr<server::OnlineServer> srv;
    WirePeer peer;
    int timeOut = 0;

    void SetUp() override {
        ASSERT_TRUE(server::InitPasswords());
        OnlineWindowTest::SetUp();
        srv = StartLoopbackServer(store, dir);
        ASSERT_TRUE(srv);
        onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
        onlinesettings::SetServerPort(srv->Port());
        onlinesettings::SetDefaultKey(QString());
        // The connection's wait ends by what the socket reports, however slow
        // the machine: its time-out is one that only a hang reaches.
        timeOut = Online().Timer1.interval();
        Online().Timer1.setInterval(kHangLimitMs);
        W()->show();
    }
    void TearDown() override {
        Online().Timer1.setInterval(timeOut);
        if (frmUpload::Exists()) W()->close();
        srv.reset();
        store.Close();
        onlinesettings::SetServerAddress(QString());
        onlinesettings::SetServerPort(onlinesettings::DefaultPort);
    }
    // An account with the password "secret1".
    qint64 Account(const QString& name) { return AddAccount(store, name); }
    // A character of a user known to the server; its online id.
    qint64 Uploaded(const QString& user, const QString& character) {
        server::CharacterRow c;
        c.userId = store.UserByName(user)->id;
        c.name = character;
        c.level = 3;
        c.record = QStringList{character};
        return store.SaveCharacter(c);
    }
    // The accounts of the window's user "wren" and of the peer "ash".
    void Accounts() {
        Account(QStringLiteral("wren"));
        Account(QStringLiteral("ash"));
    }
    // The window's user "wren" logs in.
    void LogIn() {
        Click("cmdLogin");
        C<QLineEdit>(QStringLiteral("txtInfo(6)"))->setText(QStringLiteral("wren"));
        C<QLineEdit>(QStringLiteral("txtInfo(7)"))->setText(QStringLiteral("secret1"));
        Click("cmdSubmitLogin");
        ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
    }
    // Both log in.
    void LogInBoth() {
        LogIn();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(peer.Connect(srv->Port()));
        ASSERT_TRUE(peer.LogIn(QStringLiteral("ash"), QStringLiteral("secret1")));
    }
};
