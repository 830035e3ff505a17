// A bounded load run on loopback: a storm of simultaneous logins, then a few
// hundred connections log in, chat and ask for lists, and talk again while
// idle connections come and go; no line is lost or doubled, no user is
// dropped, and every idle connection ends. The login deadline runs on the
// run's own clock, which stands still while the users log in: a busy
// machine slows the run, it changes no count. Figures of speed are the
// bench's.
#include "bench/load/loadrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ServerLoad, EveryLineReachesEveryMemberOnceWhileIdlePeersComeAndGo) {
    server::LoadSettings s;
    s.connections = 200;
    s.durationMs = 1500;
    s.hashCost = server::TestHashCost();
    s.stormLogins = 50;
    s.idleConnections = 150;
    s.loginDeadlineMs = 300;
    s.steppedDeadlines = true;
    s.unauthenticatedPerAddress = 50;
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("%s\n", f.Report().toLocal8Bit().constData());
    EXPECT_TRUE(f.failure.isEmpty()) << f.failure.toStdString();
    EXPECT_EQ(f.stormAnswered, 50);
    EXPECT_EQ(f.loggedIn, 200);
    EXPECT_EQ(f.dropped, 0);
    for (const server::TalkFigures* t : {&f.quiet, &f.busy}) {
        EXPECT_GT(t->linesSent, 500);
        EXPECT_EQ(t->lost, 0);
        EXPECT_EQ(t->duplicates, 0);
        EXPECT_EQ(t->listReplies, t->listRequests);
    }
    EXPECT_EQ(f.idleOpened, 150);
    EXPECT_EQ(f.idleLeftOpen, 0);
    EXPECT_EQ(f.idleOtherClose, 0);
    EXPECT_EQ(f.idleClosedByPeer + f.idleRefused + f.idleTimedOut, 150);
    EXPECT_GT(f.idleTimedOut, 0);
    EXPECT_LT(f.serverPeakRssKb, 1024 * 1024);  // bounded: far below a gigabyte
}
