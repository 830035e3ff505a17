// Password hashes made in worker processes: the same answers as in the
// server's own process, whatever happens to the worker.
#include "server/hashworker.h"
#include "server_fixture.h"
#include "support/qt_print.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

using namespace srvtest;

namespace {
// Ends the process and waits until it has ended, leaving it for its parent
// to collect.
void KillAndWaitDead(pid_t pid) {
    ::kill(pid, SIGKILL);
    siginfo_t info;
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
}
}  // namespace

TEST(HashWorkers, AnswersMatchTheServersOwnProcessBothWays) {
    ASSERT_TRUE(PasswordsReady());
    server::HashWorkers workers(kServerProgram, 2);
    ASSERT_TRUE(workers.UsesWorkers());
    const server::HashCost cost = server::TestHashCost();

    const QString byWorker = workers.Hash(kWidePassword, cost);
    EXPECT_TRUE(byWorker.startsWith(QStringLiteral("$argon2id$"))) << byWorker.toStdString();
    EXPECT_TRUE(server::VerifyPassword(byWorker, kWidePassword));
    EXPECT_FALSE(server::VerifyPassword(byWorker, QStringLiteral("secr\u00eat-1")));

    const QString inProcess = server::HashPassword(kWidePassword, cost);
    EXPECT_TRUE(workers.Verify(inProcess, kWidePassword));
    EXPECT_FALSE(workers.Verify(inProcess, QStringLiteral("wrong one")));
    EXPECT_TRUE(workers.Verify(byWorker, kWidePassword));
    EXPECT_FALSE(workers.Verify(QStringLiteral("not a hash"), kWidePassword));
    EXPECT_FALSE(workers.Verify(QString(), kWidePassword));
    // A cost the library refuses is refused by the worker too, not retried.
    EXPECT_TRUE(workers.Hash(kWidePassword, {0, 1}).isEmpty());

    const auto t = workers.Tally();
    EXPECT_EQ(t.byWorker, 7);
    EXPECT_EQ(t.failures, 0);
    EXPECT_EQ(t.inThread, 0);
    EXPECT_EQ(workers.Running().size(), 1u);  // one at a time asked: one started
}

TEST(HashWorkers, AWorkerKilledBetweenOrDuringRequestsIsReplaced) {
    ASSERT_TRUE(PasswordsReady());
    const server::HashCost cost = server::TestHashCost();
    const QString stored = server::HashPassword(kWidePassword, cost);
    const struct {
        const char* when;
        bool between;     // killed while idle, before the next request
        int duringStage;  // killed during the request: 0 after its length, 1 after all of it; -1 not
    } cases[] = {
        {"between requests", true, -1},
        {"after the request's length", false, 0},
        {"after the whole request", false, 1},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.when);
        server::HashWorkers workers(kServerProgram, 1);
        std::vector<QString> reports;
        workers.SetReport([&](const QString& line) { reports.push_back(line); });
        ASSERT_TRUE(workers.Verify(stored, kWidePassword));  // the worker is up
        const pid_t first = workers.Running().at(0);
        if (cs.between) KillAndWaitDead(first);
        bool killed = false;
        workers.SetDuringRequest([&](pid_t pid, bool whole) {
            if (killed || cs.duringStage < 0 || whole != (cs.duringStage == 1)) return;
            killed = true;
            KillAndWaitDead(pid);
        });
        EXPECT_TRUE(workers.Verify(stored, kWidePassword));
        EXPECT_FALSE(workers.Verify(stored, QStringLiteral("wrong one")));
        const QString made = workers.Hash(kWidePassword, cost);
        EXPECT_TRUE(server::VerifyPassword(made, kWidePassword));

        const auto t = workers.Tally();
        // The worker killed after the whole request may have answered first.
        if (cs.duringStage == 1) {
            EXPECT_LE(t.failures, 1);
        } else {
            EXPECT_EQ(t.failures, 1);
        }
        EXPECT_EQ(t.byWorker, 4);  // the first check and the three after the kill
        EXPECT_EQ(t.inThread, 0);  // the replacement answered, not the fallback
        ASSERT_EQ(workers.Running().size(), 1u);
        if (t.failures == 1) {
            EXPECT_NE(workers.Running().at(0), first);
            // The operator reads which worker failed.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_TRUE(reports[0].startsWith(QStringLiteral("hash worker %1 gave no valid answer").arg(first)))
                << reports[0].toStdString();
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST(HashWorkers, AProgramThatCannotServeLeavesTheHashToTheThread) {
    ASSERT_TRUE(PasswordsReady());
    const server::HashCost cost = server::TestHashCost();
    const QString stored = server::HashPassword(kWidePassword, cost);
    // Echoing the request back, ending at once, missing: none is an answer.
    for (const QString& program : {QStringLiteral("/bin/cat"), QStringLiteral("/bin/true"),
                                  QStringLiteral(BM_BINARY_DIR "/no-such-program")}) {
        SCOPED_TRACE(program.toStdString());
        server::HashWorkers workers(program, 1);
        std::vector<QString> reports;
        workers.SetReport([&](const QString& line) { reports.push_back(line); });
        EXPECT_TRUE(workers.Verify(stored, kWidePassword));
        EXPECT_FALSE(workers.Verify(stored, QStringLiteral("wrong one")));
        EXPECT_TRUE(server::VerifyPassword(workers.Hash(kWidePassword, cost), kWidePassword));
        const auto t = workers.Tally();
        // Six failed tries, told once (the next line would wait ten seconds).
        ASSERT_GE(reports.size(), 1u);
        EXPECT_LT(reports.size(), 6u);
        EXPECT_TRUE(reports[0].contains(QStringLiteral("could not be started")) ||
                    reports[0].contains(QStringLiteral("gave no valid answer")))
            << reports[0].toStdString();
        EXPECT_EQ(t.byWorker, 0);
        EXPECT_EQ(t.failures, 6);  // each request: the worker and its replacement
        EXPECT_EQ(t.inThread, 3);
        EXPECT_TRUE(workers.Running().empty());
    }
}

TEST(HashWorkers, WorkersEndWithTheirOwner) {
    ASSERT_TRUE(PasswordsReady());
    std::vector<pid_t> pids;
    {
        server::HashWorkers workers(kServerProgram, 3);
        std::vector<std::thread> askers;
        const QString stored = server::HashPassword(kWidePassword, server::TestHashCost());
        for (int i = 0; i < 3; ++i) askers.emplace_back([&] { EXPECT_TRUE(workers.Verify(stored, kWidePassword)); });
        for (auto& a : askers) a.join();
        pids = workers.Running();
        EXPECT_GE(pids.size(), 1u);
        EXPECT_LE(pids.size(), 3u);
    }
    // Collected, not left behind as zombies: no such process any more.
    for (pid_t pid : pids) EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << pid;
}

TEST(HashWorkers, AnInProcessServerAskingForWorkersLogsInThroughThem) {
    ServerFixture fx([](server::ServerOptions& o) {
        o.hashWorkerProgram = kServerProgram;
        o.hashThreads = 2;
    });
    fx.CreateUser(QStringLiteral("ann"), kWidePassword);
    Peer wrong(fx.Port());
    EXPECT_EQ(wrong.Login(QStringLiteral("ann"), QStringLiteral("wrong one"))->Text(2), QStringLiteral("#F"));
    Peer right(fx.Port());
    EXPECT_EQ(right.Login(QStringLiteral("ann"), kWidePassword)->Text(2), QStringLiteral("#S"));
    const auto t = fx.server->Hashers().Tally();
    EXPECT_EQ(t.byWorker, 3);
    EXPECT_EQ(t.inThread, 0);
}

TEST(HashWorkers, AnInProcessServerHashesInItsThreadsUnlessAsked) {
    ServerFixture fx;
    EXPECT_FALSE(fx.server->Hashers().UsesWorkers());
    fx.CreateUser(QStringLiteral("ann"), kWidePassword);
    Peer p(fx.Port());
    EXPECT_EQ(p.Login(QStringLiteral("ann"), kWidePassword)->Text(2), QStringLiteral("#S"));
    EXPECT_TRUE(fx.server->Hashers().Running().empty());
}

// A worker keeps its hash's memory from one hash to the next: hashes of two
// real sizes through the same worker give the answers the server's own
// process gives.
TEST(HashWorkers, HashesInAWorkersKeptMemoryAgreeWithTheServersOwn) {
    ASSERT_TRUE(PasswordsReady());
    const server::HashCost cost{1, 2u * 1024u * 1024u}, otherCost{1, 3u * 1024u * 1024u};
    server::HashWorkers workers(kServerProgram, 1);
    ASSERT_TRUE(workers.UsesWorkers());
    const QString inProcess = server::HashPassword(kWidePassword, cost);
    for (int i = 0; i < 4; ++i) {
        const QString byWorker = workers.Hash(kWidePassword, i % 2 ? otherCost : cost);
        EXPECT_TRUE(server::VerifyPassword(byWorker, kWidePassword)) << i;
        EXPECT_TRUE(workers.Verify(inProcess, kWidePassword)) << i;
        EXPECT_FALSE(workers.Verify(inProcess, QStringLiteral("wrong one"))) << i;
    }
    EXPECT_EQ(workers.Tally().failures, 0);
}
