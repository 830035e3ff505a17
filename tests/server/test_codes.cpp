// The server's routes and the wire's table of codes agree: every request
// the table names reaches a handler of the server, and a code the game
// never sends, in the table or not, reaches none.
#include "server_fixture.h"
#include "protocol/codes.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <vector>

using namespace srvtest;

TEST(ServerCodes, EveryRequestOfTheTableHasARouteAndNoOtherCodeHasOne) {
    ServerFixture fx;
    fx.CreateUser(QStringLiteral("ann"));
    const QString unknown = QStringLiteral("unknown request ignored");
    for (const wire::codes::CodeInfo& row : wire::codes::kCodes) {
        SCOPED_TRACE(row.code);
        Peer p(fx.Port());
        ASSERT_TRUE(p.Login(QStringLiteral("ann")));
        fx.log.clear();
        // Fields no request takes: a route answers, refuses or closes the
        // connection; without one the request is ignored.
        p.Send(row.code, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
        // The server takes a connection's requests in order: when the next
        // one is answered, or the connection closed, the first was handled.
        p.Send(wire::codes::kListRooms);
        p.Wait(wire::codes::kListRooms);
        EXPECT_EQ(fx.log.filter(unknown).isEmpty(), row.request) << fx.log.join(QLatin1Char('\n')).toStdString();
    }

    // Codes the table does not have: each is ignored, and the connection
    // stays to hear the next.
    std::vector<int> others;
    for (int code = 0; code <= 120; ++code)
        if (!wire::codes::Find(code)) others.push_back(code);
    for (int code : {255, 256, 999, 1000, 65535, 65536, 99999999}) others.push_back(code);
    Peer p(fx.Port());
    ASSERT_TRUE(p.Login(QStringLiteral("ann")));
    for (int code : others) {
        SCOPED_TRACE(code);
        fx.log.clear();
        p.Send(code, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
        p.Send(wire::codes::kListRooms);
        ASSERT_TRUE(p.Wait(wire::codes::kListRooms));
        EXPECT_EQ(fx.log.filter(unknown).size(), 1) << fx.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(p.Take(code));
    }
}
