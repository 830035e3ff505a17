// Peers that never log in: the login deadline and the cap on connections
// not logged in from one address. Times are short options; the tests wait
// for the close, never for a clock.
#include "server/choices.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

using namespace srvtest;

namespace {

// The notice a closed connection got, if any.
QString Notice(Peer& p) {
    const auto n = p.Wait(0, 1000);
    return n ? n->Text(2) : QString();
}

TEST(Unauthenticated, AConnectionThatDoesNotLogInInTimeIsClosedALoggedInOneStays) {
    ServerFixture fx([](server::ServerOptions& o) { o.loginDeadlineMs = 200; });
    fx.CreateUser(QStringLiteral("wren"));
    Peer user(fx.Port());
    ASSERT_EQ(user.Login(QStringLiteral("wren"))->Text(2), QStringLiteral("#S"));
    Peer idle(fx.Port());
    ASSERT_TRUE(idle.Connected());
    // The idle one came later, so once it is closed the user's deadline has
    // passed too.
    ASSERT_TRUE(idle.WaitClosed(5000));
    EXPECT_EQ(Notice(idle), QString::fromLatin1(choices::kLoginTooLate));
    EXPECT_TRUE(user.Connected());
    user.Send(13);
    const auto online = user.Wait(13);
    ASSERT_TRUE(online);
    EXPECT_EQ(online->Text(4), QStringLiteral("wren"));
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 0);
}

TEST(Unauthenticated, OneAddressHoldsAFewPlacesALoginOrACloseFreesOne) {
    ServerFixture fx([](server::ServerOptions& o) { o.unauthenticatedPerAddress = 2; });
    for (const char* name : {"ash", "wren", "rowan"}) fx.CreateUser(QString::fromLatin1(name));
    ASSERT_TRUE(WaitFor([&] { return fx.server->ConnectionCount() == 0; }));

    auto first = std::make_unique<Peer>(fx.Port());
    auto second = std::make_unique<Peer>(fx.Port());
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 2; }));
    // One more from the same address is refused with a notice.
    Peer refused(fx.Port());
    ASSERT_TRUE(refused.WaitClosed(5000));
    EXPECT_EQ(Notice(refused), QString::fromLatin1(choices::kTooManyUnauthenticated));
    EXPECT_TRUE(first->Connected());
    EXPECT_TRUE(second->Connected());

    // A login frees a place: the next connection is taken and can log in.
    ASSERT_EQ(first->Login(QStringLiteral("ash"))->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(fx.server->UnauthenticatedCount(), 1);
    Peer third(fx.Port());
    const auto login = third.Login(QStringLiteral("wren"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Text(2), QStringLiteral("#S"));

    // So does a close.
    Peer full(fx.Port());
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 2; }));
    second.reset();
    ASSERT_TRUE(WaitFor([&] { return fx.server->UnauthenticatedCount() == 1; }));
    Peer fourth(fx.Port());
    const auto again = fourth.Login(QStringLiteral("rowan"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Text(2), QStringLiteral("#S"));
    EXPECT_TRUE(full.Connected());
    EXPECT_TRUE(first->Connected());
}

}  // namespace
