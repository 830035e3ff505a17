#pragma once
// A socket and an online window that tests drive by hand, and the clean
// slate every online test starts from.
#include "model/onlinestate.h"
#include "model/player.h"
#include "online/onlinesettings.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "online/socketcontrol.h"
#include "protocol/wire.h"
#include "support/qt_print.h"

#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class FakeSocketControl : public ISocketControl {
public:
    int state = kClosed;
    QString host;
    uint16_t port = 0;
    int connects = 0;
    bool refuseAtOnce = false;  // the error comes from inside Connect
    std::vector<QByteArray> sent;
    std::deque<QByteArray> incoming;
    std::function<void()> onSend;  // runs as each message goes out

    int State() const override { return state; }
    void Connect(const QString& h, uint16_t p) override {
        host = h;
        port = p;
        ++connects;
        state = kConnecting;
        if (refuseAtOnce) Refused();
    }
    void SendData(const QByteArray& data) override {
        sent.push_back(data);
        if (onSend) onSend();
    }
    QByteArray GetData() override {
        if (incoming.empty()) return {};
        QByteArray d = incoming.front();
        incoming.pop_front();
        return d;
    }
    bool HasData() const override { return !incoming.empty(); }
    void Close() override { state = kClosed; }

    // What the peer does.
    void Connected() {
        state = kConnected;
        if (OnConnect) OnConnect();
    }
    void Arrive(const QByteArray& chunk) {
        incoming.push_back(chunk);
        if (OnDataArrival) OnDataArrival();
    }
    void Refused() {
        state = kClosed;
        if (OnError) OnError();
    }
    void PeerClosed() {
        if (OnClose) OnClose();
    }
    // The plain text of sent message i, unscrambled with a key.
    QString Sent(std::size_t i, const QString& key) const {
        return wire::FromWire(wire::Scramble(wire::ToWire(key), sent.at(i)));
    }
};

struct PrintedLine {
    QString text;
    Int32 color;
};

class FakeView : public IUploadView {
public:
    std::vector<PrintedLine> lines;
    Int16 page = 0;
    std::vector<Int16> pagesShown;
    QMap<QString, QString> texts;
    QMap<QString, bool> checks;
    bool locked = false;
    int unloads = 0;

    void PrintStatus(const QString& text, Int32 color) override { lines.push_back({text, color}); }
    void Set_Buttons(Int16 p) override {
        page = p;
        pagesShown.push_back(p);
    }
    Int16 VisiblePage() const override { return page; }
    QString Text(const QString& control) const override { return texts.value(control); }
    bool Checked(const QString& control) const override { return checks.value(control); }
    void Lock_Frame(bool l) override { locked = l; }
    void Unload_Online_Forms() override { ++unloads; }

    QStringList Texts() const {
        QStringList out;
        for (const auto& l : lines) out << l.text;
        return out;
    }
    bool Has(const QString& text, Int32 color) const {
        for (const auto& l : lines)
            if (l.text == text && l.color == color) return true;
        return false;
    }
};

// The online settings of this test process only: test programs run side by
// side and would otherwise share one settings file.
inline void IsolateSettings() {
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
}

// A plain message scrambled with a key, as the server sends it.
inline QByteArray Scrambled(const QString& key, const QByteArray& plain) {
    return wire::Scramble(wire::ToWire(key), plain);
}

class OnlineTest : public ::testing::Test {
public:
    FakeSocketControl socket;
    FakeView view;
    QString key = onlinesettings::ShippedDefaultKey();

    void SetUp() override {
        IsolateSettings();
        view = FakeView{};
        socket = FakeSocketControl{};
        ResetOnlineState();
        Online().Reset();
        Online().SetView(&view);
        Online().SetSocketControl(&socket);
        onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
        onlinesettings::SetServerPort(onlinesettings::DefaultPort);
        onlinesettings::SetDefaultKey(QString());
        CurrentPlayer() = std::make_shared<clsPlayer>();
    }
    void TearDown() override {
        Online().Reset();
        ResetOnlineState();
        onlinesettings::SetServerAddress(QString());
        CurrentPlayer() = std::make_shared<clsPlayer>();
    }
    // Connected and, for replies that must be asked for, with the request
    // out: the server's answer is then expected.
    void ConnectAndAsk(int code) {
        socket.state = ISocketControl::kConnected;
        ASSERT_TRUE(Online().Send_Request(code, {}));
    }
};
