// Peers that never log in: the login deadline, on the fixture's clock that
// only the test moves, and the places one address has for silent
// connections, which players behind that address (a shared router, a
// carrier's NAT) must never find taken.
#include "server/choices.h"
#include "server/passwords.h"
#include "server_fixture.h"
#include "support/qt_print.h"

#include <QRegularExpression>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <gtest/gtest.h>

using namespace srvtest;

namespace {

constexpr int kDeadlineMs = choices::kLoginDeadlineSeconds * 1000;
constexpr int kPlaces = choices::kUnauthenticatedPerAddress;

// The notice a connection got before the server closed it.
QString NoticeAtClose(Peer& p) {
    if (!p.WaitClosed()) return QStringLiteral("still open");
    const auto n = p.Take(0);
    return n ? n->Text(2) : QStringLiteral("no notice");
}

// Connections the server has taken so far.
int Accepted(const ServerFixture& fx) {
    static const QRegularExpression accepted(QStringLiteral("^connection \\d+ from "));
    return static_cast<int>(std::count_if(fx.log.begin(), fx.log.end(),
                                          [](const QString& line) { return accepted.match(line).hasMatch(); }));
}

// Accounts name0, name1, ... with the password "secret1", straight into the
// store: one hash serves them all.
void Accounts(ServerFixture& fx, const QString& prefix, int count) {
    const QString hash = server::HashPassword(QStringLiteral("secret1"), server::TestHashCost());
    for (int i = 0; i < count; ++i) {
        server::UserRow u;
        u.name = prefix + QString::number(i);
        u.hash = hash;
        ASSERT_TRUE(fx.store.CreateUser(u));
    }
}

QStringList LoginFields(const QString& name, const QString& password = QStringLiteral("secret1")) {
    return {name, password, QStringLiteral("1.1.5"), QStringLiteral("0"), QStringLiteral("Hero")};
}

// The user of a logged-in peer is served.
void Served(Peer& p, const QString& name) {
    p.Send(13);
    const auto online = p.Wait(13);
    ASSERT_TRUE(online) << name.toStdString();
    EXPECT_EQ(online->Text(2), QStringLiteral("#S")) << name.toStdString();
}

TEST(Unauthenticated, ASilentConnectionIsClosedWhenItsDeadlineFallsDueALoggedInOneStays) {
    ServerFixture fx;
    Accounts(fx, QStringLiteral("wren"), 1);
    Peer user(fx.Port());
    ASSERT_EQ(user.Login(QStringLiteral("wren0"))->Text(2), QStringLiteral("#S"));
    Peer idle(fx.Port());
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 1; }));

    fx.clock->Advance(kDeadlineMs - 1);
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 1);
    EXPECT_TRUE(idle.Connected());
    // Both came while the clock stood at 0: the deadline falls due for both,
    // and only the silent one goes.
    fx.clock->Advance(1);
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 0);
    EXPECT_EQ(NoticeAtClose(idle), QString::fromLatin1(choices::kLoginTooLate));
    EXPECT_TRUE(user.Connected());
    Served(user, QStringLiteral("wren0"));
}

TEST(Unauthenticated, ALoginBeingCheckedWhenItsDeadlineFallsDueIsAnsweredFirst) {
    // The checks go to a hash worker and wait there until the test lets them
    // answer: a fast check cannot finish unseen before the clock moves.
    std::mutex gate;
    std::condition_variable opened;
    bool open = true;
    ServerFixture fx([](server::ServerOptions& o) {
        o.hashWorkerProgram = QStringLiteral(BM_BINARY_DIR "/brindlemoor-server");
    });
    fx.server->Hashers().SetDuringRequest([&](pid_t, bool whole) {
        if (!whole) return;
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [&] { return open; });
    });
    const auto setGate = [&](bool to) {
        {
            const std::lock_guard<std::mutex> lock(gate);
            open = to;
        }
        opened.notify_all();
    };
    // A failed assertion leaves with the gate open: the server's end waits
    // for its checks.
    const std::unique_ptr<void, std::function<void(void*)>> openAtEnd(&gate, [&](void*) { setGate(true); });
    Accounts(fx, QStringLiteral("wren"), 1);
    const struct {
        const char* why;
        const char* password;
        bool read;  // the server has read the login and checks it
        const char* answer;
        bool closedLate;  // then closed with the deadline's notice
    } cases[] = {
        {"being checked", "secret1", true, "#S", false},
        {"being checked, wrong", "wrong12", true, "#F", true},
        {"come, not yet read", "secret1", false, "#S", false},
        {"come, not yet read, wrong", "wrong12", false, "#F", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Peer p(fx.Port());
        if (c.read) {
            setGate(false);
            p.Send(1, LoginFields(QStringLiteral("wren0"), QString::fromLatin1(c.password)));
            // The check is held at its worker while the clock passes the
            // deadline.
            ASSERT_TRUE(WaitFor([&] { return fx.server->CheckingCount() == 1; }));
        } else {
            ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 1; }));
            // The server runs on this thread: it cannot read the login
            // before the clock passes the deadline.
            p.Send(1, LoginFields(QStringLiteral("wren0"), QString::fromLatin1(c.password)));
            ASSERT_TRUE(p.Delivered());
        }
        fx.clock->Advance(kDeadlineMs);
        setGate(true);
        const auto r = p.Wait(1);
        ASSERT_TRUE(r) << "closed unanswered";
        EXPECT_EQ(r->Text(2), QString::fromLatin1(c.answer));
        if (c.closedLate) {
            EXPECT_EQ(NoticeAtClose(p), QString::fromLatin1(choices::kLoginTooLate));
        } else {
            p.UseKey(r->Text(3).toLatin1());
            Served(p, QStringLiteral("wren0"));
            EXPECT_TRUE(p.Connected());
        }
    }
}

TEST(Unauthenticated, ABurstOfLoginsFromOneAddressAllGetIn) {
    ServerFixture fx;  // the shipped number of places per address
    constexpr int kLogins = 200;
    constexpr int kGroup = 20;  // the listen queue holds a group while the server does not run
    Accounts(fx, QStringLiteral("burst"), kLogins);
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < kLogins; ++i) {
        // As the game does: the login goes as soon as the connection is up.
        peers.push_back(std::make_unique<Peer>(fx.Port()));
        ASSERT_TRUE(peers.back()->Connected()) << i;
        peers.back()->Send(1, LoginFields(QStringLiteral("burst%1").arg(i)));
        ASSERT_TRUE(peers.back()->Delivered()) << i;
        // Each group is accepted at once, every login waiting in it.
        if ((i + 1) % kGroup == 0) {
            ASSERT_TRUE(WaitFor([&] { return Accepted(fx) == i + 1; }));
        }
    }
    int loggedIn = 0;
    for (int i = 0; i < kLogins; ++i) {
        const auto r = peers[i]->Wait(1);
        EXPECT_TRUE(r && r->Text(2) == QStringLiteral("#S")) << i << (r ? "" : " closed unanswered");
        loggedIn += r && r->Text(2) == QStringLiteral("#S") ? 1 : 0;
        EXPECT_FALSE(peers[i]->Take(0)) << i;
    }
    EXPECT_EQ(loggedIn, kLogins);
    EXPECT_EQ(fx.server->LoggedInCount(), kLogins);
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 0);
}

TEST(Unauthenticated, SilentConnectionsMakeRoomOldestFirstForAPlayerBehindTheSameAddress) {
    ServerFixture fx;  // the shipped number of places per address
    constexpr int kSilent = 200;
    constexpr int kGroup = 20;
    std::vector<std::unique_ptr<Peer>> silent;
    int most = 0;
    auto count = [&] {
        most = std::max(most, fx.server->UnauthenticatedCount());
        return fx.server->UnauthenticatedCount();
    };
    for (int i = 0; i < kSilent; ++i) {
        silent.push_back(std::make_unique<Peer>(fx.Port()));
        ASSERT_TRUE(silent.back()->Connected()) << i;
        if ((i + 1) % kGroup != 0) continue;
        // Each group seen by the server leaves as many open as it has places.
        ASSERT_TRUE(WaitFor([&] {
            count();
            const auto open = std::count_if(silent.begin(), silent.end(), [](const auto& p) { return p->Connected(); });
            return Accepted(fx) == i + 1 && open == std::min(i + 1, kPlaces);
        })) << i;
        for (int j = 0; j + kPlaces <= i; ++j) ASSERT_FALSE(silent[j]->Connected()) << "the oldest make room: " << j;
    }
    EXPECT_EQ(count(), kPlaces);
    for (int i = 0; i < kSilent; ++i) {
        SCOPED_TRACE(i);
        if (i < kSilent - kPlaces)
            EXPECT_EQ(NoticeAtClose(*silent[i]), QString::fromLatin1(choices::kTooManyUnauthenticated));
        else
            EXPECT_TRUE(silent[i]->Connected());
    }

    // A player behind the same address registers while they are open...
    Peer registration(fx.Port());
    registration.Send(2, {QStringLiteral("rowan"), QStringLiteral("secret1"), QString(), QString(), QString(),
                          QStringLiteral("True"), QString(), QStringLiteral("1.1.5")});
    ASSERT_TRUE(registration.Delivered());
    const auto made = registration.Wait(2);
    ASSERT_TRUE(made) << "closed unanswered";
    EXPECT_EQ(made->Text(2), QStringLiteral("#S"));
    EXPECT_TRUE(fx.store.UserByName(QStringLiteral("rowan")));
    // ... and logs in.
    Peer player(fx.Port());
    player.Send(1, LoginFields(QStringLiteral("rowan")));
    ASSERT_TRUE(player.Delivered());
    const auto login = player.Wait(1);
    ASSERT_TRUE(login) << "closed unanswered";
    ASSERT_EQ(login->Text(2), QStringLiteral("#S"));
    player.UseKey(login->Text(3).toLatin1());
    // The registration's connection, silent once answered, took the place
    // of the oldest.
    EXPECT_EQ(NoticeAtClose(*silent[kSilent - kPlaces]), QString::fromLatin1(choices::kTooManyUnauthenticated));
    EXPECT_EQ(count(), kPlaces);
    EXPECT_LE(most, kPlaces);

    // Their deadline closes the rest; the player stays.
    fx.clock->Advance(kDeadlineMs);
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 0);
    for (int i = kSilent - kPlaces + 1; i < kSilent; ++i)
        EXPECT_EQ(NoticeAtClose(*silent[i]), QString::fromLatin1(choices::kLoginTooLate)) << i;
    EXPECT_EQ(NoticeAtClose(registration), QString::fromLatin1(choices::kLoginTooLate));
    Served(player, QStringLiteral("rowan"));
}

TEST(Unauthenticated, ALoginOrACloseFreesAPlaceSoNobodyMakesRoom) {
    ServerFixture fx([](server::ServerOptions& o) { o.unauthenticatedPerAddress = 2; });
    Accounts(fx, QStringLiteral("ash"), 2);
    auto first = std::make_unique<Peer>(fx.Port());
    auto second = std::make_unique<Peer>(fx.Port());
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 2; }));

    ASSERT_EQ(first->Login(QStringLiteral("ash0"))->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 1);
    Peer third(fx.Port());
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 2; }));

    second.reset();
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 1; }));
    Peer fourth(fx.Port());
    const auto login = fourth.Login(QStringLiteral("ash1"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Text(2), QStringLiteral("#S"));
    ASSERT_TRUE(WaitFor([&] { return Accepted(fx) == 4 && fx.server->UnauthenticatedCount() == 1; }));
    EXPECT_TRUE(third.Connected());
    EXPECT_FALSE(third.Take(0));
    EXPECT_TRUE(first->Connected());
    EXPECT_TRUE(fourth.Connected());
}

}  // namespace
