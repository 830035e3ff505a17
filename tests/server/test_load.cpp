// A bounded load run on loopback: a few hundred simultaneous connections log
// in, chat and ask for lists for two seconds; no line is lost or doubled and
// no connection is dropped.
#include "server/loadrun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ServerLoad, EveryLineReachesEveryMemberOnce) {
    server::LoadSettings s;
    s.connections = 200;
    s.durationMs = 2000;
    s.hashCost = server::TestHashCost();
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("%s\n", f.Report().toLocal8Bit().constData());
    EXPECT_TRUE(f.failure.isEmpty()) << f.failure.toStdString();
    EXPECT_EQ(f.loggedIn, 200);
    EXPECT_EQ(f.dropped, 0);
    EXPECT_GT(f.linesSent, 1000);
    EXPECT_EQ(f.lost, 0);
    EXPECT_EQ(f.duplicates, 0);
    EXPECT_EQ(f.listReplies, f.listRequests);
    EXPECT_LT(f.peakRssKb, 1024 * 1024);  // bounded: far below a gigabyte
}
