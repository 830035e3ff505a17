// The paths a crowd of chatting players takes: the bytes of a login reply, a
// room list and a chat line on the wire; lists that are made once and kept
// until what they show changes; every line to every other member once; the
// login dates that logins of one turn write together.
#include "server_fixture.h"

#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "support/hang_limit.h"
#include "support/qt_print.h"

#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

using namespace srvtest;

namespace {

// A peer that keeps the bytes as they came off the wire.
class RawPeer {
public:
    explicit RawPeer(quint16 port) {
        QObject::connect(&sock_, &QTcpSocket::readyRead, [this] { raw_ += sock_.readAll(); });
        sock_.connectToHost(QHostAddress::LocalHost, port);
        WaitFor([this] { return sock_.state() == QAbstractSocket::ConnectedState; }, kHangLimitMs);
    }
    void Send(int code, const QStringList& fields) {
        sock_.write(wire::Scramble(key_, wire::Frame(code, fields).value_or(QByteArray())));
        sock_.flush();
    }
    // The bytes of the next message, which arrives alone and is plain text
    // scrambled with `key` from its first byte on.
    QByteArray NextBytes(const QByteArray& key) {
        WaitFor([&] { return wire::Scramble(key, raw_).endsWith("|EOF|"); }, kHangLimitMs);
        return std::exchange(raw_, QByteArray());
    }
    void UseKey(const QByteArray& key) { key_ = key; }
    const QByteArray& Key() const { return key_; }

private:
    QTcpSocket sock_;
    QByteArray raw_;
    QByteArray key_ = "Rk7qZ";
};

// Logs a raw peer in and puts the session key in force; gives the key.
QByteArray RawLogin(RawPeer& p, const QString& name) {
    p.Send(1, {name, QStringLiteral("secret1"), QStringLiteral("1.1.5"), QStringLiteral("0"), QStringLiteral("Hero")});
    const QByteArray bytes = p.NextBytes(p.Key());
    const QByteArray plain = wire::Scramble(p.Key(), bytes);
    const QByteArray key = plain.split('|').value(2);
    p.UseKey(key);
    return key;
}

std::vector<QString> RoomNames(Peer& p) {
    p.Send(15);
    const auto list = p.Wait(15, kHangLimitMs);
    std::vector<QString> names;
    if (!list || list->Text(2) != QLatin1String("#S")) return names;
    const int n = list->Text(3).toInt();
    for (int i = 1; i <= n; ++i) names.push_back(list->Text(2 * i + 3));
    return names;
}

}  // namespace

TEST(ServerWireBytes, ALoginReplyARoomListAndAChatLineKeepTheirBytes) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    fx.CreateUser(QStringLiteral("bob"));
    RawPeer ann(fx.Port()), bob(fx.Port());

    // The login reply travels under the default key; the session key is
    // sixteen letters and digits.
    ann.Send(1, {"ann", "secret1", "1.1.5", "0", "Hero"});
    const QByteArray reply = ann.NextBytes("Rk7qZ");
    const QByteArray plain = wire::Scramble("Rk7qZ", reply);
    const QByteArray key = plain.split('|').value(2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{16}$")).match(QString::fromLatin1(key)).hasMatch());
    EXPECT_EQ(reply, wire::Scramble("Rk7qZ", "1|#S|" + key + "|ann|Welcome to the Brindlemoor online service.|1|#none|EOF|"));
    ann.UseKey(key);

    ann.Send(16, {"Hall"});
    EXPECT_EQ(ann.NextBytes(key), wire::Scramble(key, "16|1|Hall|EOF|"));
    ann.Send(15, {});
    EXPECT_EQ(ann.NextBytes(key), wire::Scramble(key, "15|#S|1|1|Hall|EOF|"));

    const QByteArray bobKey = RawLogin(bob, QStringLiteral("bob"));
    bob.Send(16, {"Den"});
    EXPECT_EQ(bob.NextBytes(bobKey), wire::Scramble(bobKey, "16|2|Den|EOF|"));
    bob.Send(15, {});
    EXPECT_EQ(bob.NextBytes(bobKey), wire::Scramble(bobKey, "15|#S|2|1|Hall|2|Den|EOF|"));
    bob.Send(17, {"1"});
    EXPECT_EQ(bob.NextBytes(bobKey), wire::Scramble(bobKey, "17|#S|1|Hall|EOF|"));
    EXPECT_EQ(ann.NextBytes(key), wire::Scramble(key, "21|bob| has entered the room.|EOF|"));

    // One line, framed once, reaches bob under bob's key from its first byte.
    ann.Send(20, {"1", QString::fromUtf8("hello \u20ac")});
    EXPECT_EQ(bob.NextBytes(bobKey), wire::Scramble(bobKey, "20|ann says: |hello \x80|EOF|"));
    bob.Send(18, {"1"});
    EXPECT_EQ(ann.NextBytes(key), wire::Scramble(key, "22|bob| has left the room.|EOF|"));
}

TEST(ServerChat, TheRoomListFollowsEveryNewRoomAndEveryLastLeave) {
    ServerFixture fx;
    const char* names[] = {"ann", "bob", "carl"};
    std::map<QString, std::unique_ptr<Peer>> peers;
    for (const char* n : names) {
        fx.CreateUser(QString::fromLatin1(n));
        auto p = std::make_unique<Peer>(fx.Port());
        ASSERT_EQ(p->Login(QString::fromLatin1(n))->Text(2), QStringLiteral("#S"));
        peers[QString::fromLatin1(n)] = std::move(p);
    }
    Peer& ann = *peers["ann"];
    Peer& bob = *peers["bob"];
    Peer& carl = *peers["carl"];
    carl.Send(15);
    EXPECT_EQ(carl.Wait(15, kHangLimitMs)->Text(2), QStringLiteral("#F"));  // no room yet

    // Each step, then the list every one of them sees (asked after the step,
    // the list of the step before having been asked already).
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<QString> rooms;
    };
    QString hall, den;
    const Step steps[] = {
        {"ann makes Hall", [&] { ann.Send(16, {"Hall"}); hall = ann.Wait(16, kHangLimitMs)->Text(2); }, {"Hall"}},
        {"bob makes Den", [&] { bob.Send(16, {"Den"}); den = bob.Wait(16, kHangLimitMs)->Text(2); }, {"Hall", "Den"}},
        {"carl joins Hall", [&] { carl.Send(17, {hall}); ASSERT_TRUE(carl.Wait(17, kHangLimitMs)); }, {"Hall", "Den"}},
        {"ann leaves Hall, carl stays", [&] { ann.Send(18, {hall}); ASSERT_TRUE(carl.Wait(22, kHangLimitMs)); },
         {"Hall", "Den"}},
        {"bob, the last in Den, leaves", [&] { bob.Send(18, {den}); }, {"Hall"}},
        {"carl, the last in Hall, goes away", [&] {
             peers["carl"].reset();
             ASSERT_TRUE(WaitFor([&] { return fx.server->ConnectionCount() == 2; }, kHangLimitMs));
         }, {}},
        {"bob makes Den again", [&] { bob.Send(16, {"Den"}); ASSERT_TRUE(bob.Wait(16, kHangLimitMs)); }, {"Den"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        for (Peer* p : {&bob, &ann}) EXPECT_EQ(RoomNames(*p), s.rooms);
    }
}

// A member that stops reading for a while: what the kernel cannot take waits
// at the server, behind what went before, and every line arrives once and in
// order when it reads again.
TEST(ServerChat, AMemberThatPausesGetsEveryLineInOrderWhenItReadsAgain) {
    ServerFixture fx;
    for (const char* n : {"ann", "bob"}) fx.CreateUser(QString::fromLatin1(n));
    Peer ann(fx.Port()), bob(fx.Port());
    ASSERT_TRUE(ann.Login("ann") && bob.Login("bob"));
    ann.Send(16, {"Hall"});
    const QString room = ann.Wait(16)->Text(2);
    bob.Send(17, {room});
    ASSERT_EQ(bob.Wait(17)->Text(2), QStringLiteral("#S"));
    ASSERT_TRUE(ann.Wait(21));
    // Small kernel buffers both ways, so that most of the lines below must
    // wait at the server (well under what closes a peer that reads nothing).
    bob.ShrinkReceiveWindow(4096);
    for (QTcpSocket* s : fx.server->findChildren<QTcpSocket*>()) ShrinkKernelBuffer(s->socketDescriptor(), SO_SNDBUF, 4096);
    bob.StopReading();
    constexpr int kLines = 400;
    const QString pad(240, QLatin1Char('.'));
    const auto say = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ann.Send(20, {room, QString::number(i) + pad});
            // The server works through them as they come.
            if (i % 25 == 24) WaitFor([] { return false; }, 10);
        }
    };
    say(0, kLines / 2);
    WaitFor([] { return false; }, 200);
    ASSERT_EQ(fx.server->ConnectionCount(), 2);
    // Bob reads again while Ann goes on: new lines come while old ones wait.
    bob.ResumeReading();
    say(kLines / 2, kLines);
    for (int i = 0; i < kLines; ++i) {
        const auto got = bob.Wait(20);
        ASSERT_TRUE(got) << i;
        ASSERT_EQ(got->Text(3), QString::number(i) + pad);
    }
    EXPECT_FALSE(bob.Wait(20, 100));
    EXPECT_TRUE(ann.Connected() && bob.Connected());
}

TEST(ServerChat, EveryMemberGetsEveryOtherMembersLineOnceInOrder) {
    ServerFixture fx;
    constexpr int kMembers = 6;
    constexpr int kLines = 4;
    std::vector<std::unique_ptr<Peer>> peers;
    QString room;
    for (int i = 0; i < kMembers; ++i) {
        const QString name = QStringLiteral("m%1").arg(i);
        fx.CreateUser(name);
        peers.push_back(std::make_unique<Peer>(fx.Port()));
        ASSERT_EQ(peers.back()->Login(name)->Text(2), QStringLiteral("#S"));
        if (i == 0) {
            peers[0]->Send(16, {"Hall"});
            room = peers[0]->Wait(16, kHangLimitMs)->Text(2);
        } else {
            peers[i]->Send(17, {room});
            ASSERT_EQ(peers[i]->Wait(17, kHangLimitMs)->Text(2), QStringLiteral("#S"));
        }
    }
    // Lines interleaved from every member.
    for (int line = 0; line < kLines; ++line)
        for (int i = 0; i < kMembers; ++i) peers[i]->Send(20, {room, QStringLiteral("%1/%2").arg(i).arg(line)});
    for (int i = 0; i < kMembers; ++i) {
        SCOPED_TRACE(i);
        std::map<int, std::vector<int>> heard;  // speaker -> lines, as they came
        for (int n = 0; n < (kMembers - 1) * kLines; ++n) {
            const auto got = peers[i]->Wait(20, kHangLimitMs);
            ASSERT_TRUE(got);
            const int speaker = got->Text(3).section(QLatin1Char('/'), 0, 0).toInt();
            EXPECT_EQ(got->Text(2), QStringLiteral("m%1 says: ").arg(speaker));
            heard[speaker].push_back(got->Text(3).section(QLatin1Char('/'), 1).toInt());
        }
        EXPECT_FALSE(peers[i]->Wait(20, 100));  // nothing more: no echo, no second copy
        EXPECT_EQ(heard.count(i), 0u);
        for (int s = 0; s < kMembers; ++s) {
            if (s == i) continue;
            EXPECT_EQ(heard[s], (std::vector<int>{0, 1, 2, 3})) << "from " << s;
        }
    }
}

TEST(ServerSessions, TheUsersOnlineListFollowsLoginsAndCloses) {
    ServerFixture fx;
    for (const char* n : {"ann", "bob", "carl"}) fx.CreateUser(QString::fromLatin1(n));
    auto online = [](Peer& p) {
        p.Send(13);
        const auto r = p.Wait(13, kHangLimitMs);
        QStringList out;
        for (int i = 4; i <= r->Count(); ++i) out << r->Text(i);
        return QStringList{r->Text(3)} + out;
    };
    Peer ann(fx.Port());
    ASSERT_TRUE(ann.Login("ann", "secret1", 0, "Anna"));
    EXPECT_EQ(online(ann), (QStringList{"1", "ann", "Anna"}));
    auto carl = std::make_unique<Peer>(fx.Port());
    ASSERT_TRUE(carl->Login("carl", "secret1", 0, "Carlo"));
    EXPECT_EQ(online(ann), (QStringList{"2", "ann", "Anna", "carl", "Carlo"}));
    Peer bob(fx.Port());
    ASSERT_TRUE(bob.Login("bob", "secret1", 0, "Bobby"));
    EXPECT_EQ(online(ann), (QStringList{"3", "ann", "Anna", "bob", "Bobby", "carl", "Carlo"}));
    carl.reset();
    ASSERT_TRUE(WaitFor([&] { return fx.server->LoggedInCount() == 2; }, kHangLimitMs));
    EXPECT_EQ(online(bob), (QStringList{"2", "ann", "Anna", "bob", "Bobby"}));
    // The same user again, as another character: the older session goes.
    Peer ann2(fx.Port());
    ASSERT_TRUE(ann2.Login("ann", "secret1", 0, "Annika"));
    EXPECT_EQ(online(bob), (QStringList{"2", "ann", "Annika", "bob", "Bobby"}));
}

TEST(ServerSessions, LoginsAtOnceEachStoreTheirDateBeforeTheirReply) {
    ServerFixture fx([](server::ServerOptions& o) { o.unauthenticatedPerAddress = 100; });
    constexpr int kUsers = 8;
    for (int i = 0; i < kUsers; ++i) fx.CreateUser(QStringLiteral("u%1").arg(i));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < kUsers; ++i) {
        peers.push_back(std::make_unique<Peer>(fx.Port()));
        peers.back()->Send(1, {QStringLiteral("u%1").arg(i), "secret1", "1.1.5", "0", "Hero"});
    }
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC$"));
    for (int i = 0; i < kUsers; ++i) {
        const auto r = peers[i]->Wait(1, kHangLimitMs);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Text(2), QStringLiteral("#S"));
        // The reply came: the date is in the store already.
        const auto u = fx.store.UserByName(QStringLiteral("u%1").arg(i));
        EXPECT_TRUE(date.match(u->lastLogin).hasMatch()) << i << " " << u->lastLogin.toStdString();
    }

    // A write of the dates that fails half-way stores none of them and
    // answers each of those logins with its refusal; the connections stay.
    SetFaultHook([](const char* at) {
        if (std::strcmp(at, "SetLastLogins.row") == 0) throw BMError(1, QStringLiteral("disk gone"));
    });
    fx.store.Conn().Execute(QStringLiteral("UPDATE users SET last_login = ''"));
    std::vector<std::unique_ptr<Peer>> again;
    for (int i = 0; i < 3; ++i) {
        again.push_back(std::make_unique<Peer>(fx.Port()));
        again.back()->Send(1, {QStringLiteral("u%1").arg(i), "secret1", "1.1.5", "0", "Hero"});
    }
    for (auto& p : again) {
        const auto r = p->Wait(1, kHangLimitMs);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Text(2), QStringLiteral("#F"));
        EXPECT_TRUE(p->Connected());
    }
    SetFaultHook({});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fx.store.UserByName(QStringLiteral("u%1").arg(i))->lastLogin, QString());
    EXPECT_TRUE(fx.log.join(QLatin1Char('\n')).contains(QStringLiteral("store error")));
}
