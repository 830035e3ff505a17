// A crash at any moment leaves a store that opens, passes its integrity
// check and holds every change answered as successful: kill -9 of the real
// server in the middle of traffic, and crashes inside multi-row changes.
#include "datastore/faultpoint.h"
#include "server/records.h"
#include "server_fixture.h"
#include "support/hang_limit.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace srvtest;

namespace {
QString IntegrityOf(server::Store& s) {
    return s.Conn().Query(QStringLiteral("PRAGMA integrity_check")).rows.at(0).at(0).toString();
}

// Starts the server binary on a free loopback port; gives the port, 0 on failure.
quint16 StartServer(QProcess& proc, const QString& data, const QStringList& more = {}) {
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // The longest login deadline: a slow machine closes no connection.
    proc.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"),
               QStringList{"--listen", "127.0.0.1", "--port", "0", "--data", data, "--login-deadline", "86400"} + more);
    if (!proc.waitForStarted(kHangLimitMs)) return 0;
    static const QRegularExpression re(QStringLiteral("Listening on \\S+ port (\\d+)"));
    QByteArray out;
    WaitFor([&] {
        out += proc.readAll();
        return re.match(QString::fromLocal8Bit(out)).hasMatch();
    });
    return static_cast<quint16>(re.match(QString::fromLocal8Bit(out)).captured(1).toUInt());
}
// The hash workers of a server: its children started with --hash-worker.
std::vector<pid_t> HashWorkersOf(qint64 server) {
    std::vector<pid_t> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after ")".
        const QByteArray s = stat.readAll();
        const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == server && cmdline.readAll().contains("--hash-worker"))
            out.push_back(pid);
    }
    return out;
}

// Gone, or ended and waiting to be collected.
bool Ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    const qsizetype at = s.lastIndexOf(')') + 2;
    return at >= 2 && at < s.size() && (s.at(at) == 'Z' || s.at(at) == 'X');
}
}  // namespace

TEST(ServerCrash, KillNineDuringTrafficLosesNothingAnswered) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("crash.db"));
    qint64 charId = 0;
    int answeredExp = 0;
    int answeredMessages = 0;
    QRandomGenerator rng(2112);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess proc;
        const quint16 port = StartServer(proc, data);
        ASSERT_NE(port, 0);
        if (round == 0) {
            for (const char* name : {"ann", "away"}) {
                Peer p(port);
                p.Send(2, {QString::fromLatin1(name), "secret1", "", "", "", "True", "", "1.1.5"});
                ASSERT_EQ(p.Wait(2)->Text(2), QStringLiteral("#S"));
            }
        }
        Peer p(port);
        ASSERT_EQ(p.Login("ann", "secret1", charId)->Text(2), QStringLiteral("#S"));
        // Requests one after the other until the kill; at most one is
        // unanswered. A few requests come first however slow the machine, so
        // that every round changes the store.
        const qint64 killAt = 30 + rng.bounded(120);
        QElapsedTimer t;
        t.start();
        int step = 0;
        while (t.elapsed() < killAt || step < 4) {
            if (step++ % 2 == 0) {
                p.Send(3, UploadRecord(charId, "Crasher", 5, answeredExp + 1));
                const auto r = p.Wait(3);
                ASSERT_TRUE(r);
                ASSERT_EQ(r->Text(2), QStringLiteral("#S"));
                charId = r->Text(3).toLongLong();
                ++answeredExp;
            } else if (answeredMessages < 100) {
                p.Send(14, {"away", QStringLiteral("line %1").arg(answeredMessages)});
                const auto r = p.Wait(14);
                ASSERT_TRUE(r);
                if (r->Text(3).contains(QStringLiteral("waits"))) ++answeredMessages;
            }
        }
        // One more of each, not waited for, then the kill.
        p.Send(3, UploadRecord(charId, "Crasher", 5, answeredExp + 1));
        p.Send(14, {"away", "in flight"});
        ::kill(static_cast<pid_t>(proc.processId()), SIGKILL);
        ASSERT_TRUE(proc.waitForFinished(kHangLimitMs));

        server::Store s;
        s.Open(data);
        EXPECT_EQ(IntegrityOf(s), QStringLiteral("ok"));
        const auto row = s.Character(charId);
        ASSERT_TRUE(row);
        EXPECT_GE(row->exp, answeredExp);
        EXPECT_LE(row->exp, answeredExp + 1);
        EXPECT_TRUE(server::ParseUpload(QStringList{"3", QString::number(charId)} + row->record));
        answeredExp = static_cast<int>(row->exp);
        const int stored = s.StoredMessageCount(s.UserByName("away")->id);
        EXPECT_GE(stored, answeredMessages);
        EXPECT_LE(stored, answeredMessages + 1);
        answeredMessages = stored;
        s.Close();
    }
    EXPECT_GT(answeredExp, 6);
}

TEST(ServerCrash, ACrashInsideAMultiRowChangeLeavesItUndone) {
    ServerFixture fx;
    server::Store& s = fx.store;
    server::UserRow u;
    u.name = "ann";
    u.hash = "x";
    ASSERT_TRUE(s.CreateUser(u));
    server::CharacterRow c;
    c.userId = u.id;
    c.name = "Keeper";
    c.record = UploadRecord(0, "Keeper").mid(1);
    c.updated = "now";
    const qint64 id = s.SaveCharacter(c);
    server::ListingRow l;
    l.sellerId = id;
    l.posted = "now";
    const qint64 listing = s.AddListing(l);
    ASSERT_TRUE(s.PutTransfer(u.id, {"0", "rec"}, "now"));
    s.StoreMessage(u.id, "hello", "now");
    const QString path = fx.StorePath();
    fx.server.reset();
    s.Close();

    server::CharacterRow changed = c;
    changed.id = id;
    changed.level = 99;
    const struct {
        const char* point;
        std::function<void(server::Store&)> change;
    } cases[] = {
        {"DeleteCharacter.row", [&](server::Store& st) { st.DeleteCharacter(id); }},
        {"ReleaseTransfer.row", [&](server::Store& st) {
             const auto w = st.Transfer(u.id);
             const QDateTime now = QDateTime::currentDateTimeUtc();
             const qint64 handOut = st.NoteKeptHandOut(u.id, w->number, now);
             st.ConfirmHandOut(u.id, w->number, w->digest, handOut, now);
         }},
        {"MarkSold.row", [&](server::Store& st) { st.MarkSold(listing, 1, "then"); }},
        {"TakeMessages.read", [&](server::Store& st) { st.TakeMessages(u.id); }},
        {"SaveCharacter.row", [&](server::Store& st) { st.SaveCharacter(changed); }},
    };
    for (const auto& cs : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            server::Store s2;
            s2.Open(path);
            const std::string want = cs.point;
            SetFaultHook([want](const char* at) {
                if (want == at) _exit(7);  // the process dies here, mid-transaction
            });
            cs.change(s2);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7) << cs.point;
        // Every change is undone whole: the store is as before each of them.
        server::Store again;
        again.Open(path);
        EXPECT_EQ(IntegrityOf(again), QStringLiteral("ok")) << cs.point;
        ASSERT_TRUE(again.Character(id)) << cs.point;
        EXPECT_NE(again.Character(id)->level, 99) << cs.point;
        ASSERT_TRUE(again.Listing(listing)) << cs.point;
        EXPECT_EQ(again.Listing(listing)->state, server::ListingState::Unsold) << cs.point;
        EXPECT_TRUE(again.HasTransfer(u.id)) << cs.point;
        EXPECT_EQ(again.StoredMessageCount(u.id), 1) << cs.point;
        again.Close();
    }
}

// The server ends while a plain retrieval's answer goes out: inside the
// release once its peer had acknowledged all of it, or with all of it in the
// kernel's hands (which sends it on): the store opens with the transfer
// gone to that hand-out. With some of it still at the server, which never
// sent it, the transfer waits on; so too when it was noted behind output
// that already waited at the server.
TEST(ServerCrash, APlainRetrievalGoingOutAsTheServerEndsIsSettledAsTheStoreOpens) {
    const struct {
        const char* what;
        bool noted;     // noted as going to the kernel whole as it is sent
        bool inKernel;  // then all of it with the kernel
        bool releasing;  // it ends inside the release
        bool released;
    } cases[] = {
        {"inside its release", true, true, true, true},
        {"all of it with the kernel", true, true, false, true},
        {"some of it still at the server", true, false, false, false},
        {"noted behind output waiting at the server", false, false, false, false},
        {"behind output, then all of it with the kernel", false, true, false, true},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plain.db"));
        qint64 user = 0, number = 0;
        {
            server::Store s;
            s.Open(path);
            user = StoreUser(s, QStringLiteral("ann"));
            ASSERT_TRUE(s.PutTransfer(user, UploadRecord(0, "Mover"), "now"));
            number = s.Transfer(user)->number;
            s.Close();
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            server::Store s;
            s.Open(path);
            const qint64 handOut = s.NotePlainHandOut(user, number, QDateTime::currentDateTimeUtc(), cs.noted);
            if (cs.inKernel != cs.noted) s.PlainInKernel(handOut, cs.inKernel);
            SetFaultHook([](const char* at) {
                if (std::string(at) == "ReleaseTransfer.row") _exit(7);
            });
            if (cs.releasing) s.ReleaseTransfer(user, number, handOut);
            _exit(7);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);
        server::Store s;
        s.Open(path);
        EXPECT_EQ(IntegrityOf(s), QStringLiteral("ok"));
        EXPECT_EQ(s.HasTransfer(user), !cs.released);
        EXPECT_FALSE(s.PlainOnItsWay(number));
        const qint64 releasedTo =
            s.Conn().Query(QStringLiteral("SELECT coalesce(released_by, 0) FROM transfer_log WHERE id = ?"), {number})
                .rows[0][0]
                .toLongLong();
        EXPECT_EQ(releasedTo != 0, cs.released);
    }
}

TEST(ServerProgram, HashWorkersByDefaultLogInUsersAndEndWithAServerThatDies) {
    const struct {
        const char* how;
        QStringList options;
        bool workers;
    } cases[] = {{"defaults", {}, true}, {"--hash-in-threads", {"--hash-in-threads"}, false}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.how);
        QTemporaryDir dir;
        QProcess proc;
        const quint16 port = StartServer(proc, dir.filePath(QStringLiteral("w.db")), cs.options);
        ASSERT_NE(port, 0);
        {
            Peer p(port);
            p.Send(2, {"ann", "secret1", "", "", "", "True", "", "1.1.5"});
            ASSERT_EQ(p.Wait(2, kHangLimitMs)->Text(2), QStringLiteral("#S"));
        }
        Peer wrong(port);
        wrong.Send(1, {"ann", "secret2", "1.1.5", "0", "Hero"});
        ASSERT_EQ(wrong.Wait(1, kHangLimitMs)->Text(2), QStringLiteral("#F"));
        Peer p(port);
        p.Send(1, {"ann", "secret1", "1.1.5", "0", "Hero"});
        ASSERT_EQ(p.Wait(1, kHangLimitMs)->Text(2), QStringLiteral("#S"));

        const std::vector<pid_t> workers = HashWorkersOf(proc.processId());
        if (cs.workers) {
            EXPECT_FALSE(workers.empty());
        } else {
            EXPECT_TRUE(workers.empty());
        }
        // A crash of the server closes the workers' input: they end by themselves.
        ::kill(static_cast<pid_t>(proc.processId()), SIGKILL);
        ASSERT_TRUE(proc.waitForFinished(kHangLimitMs));
        for (pid_t w : workers)
            EXPECT_TRUE(WaitFor([w] { return Ended(w); }, kHangLimitMs)) << w;
    }
}

TEST(ServerProgram, HelpListsTheOptionsAndSignalsEndItCleanly) {
    QProcess help;
    help.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(kHangLimitMs));
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* want : {"--port", "--listen", "--data", "--default-key", "Rk7qZ", "obfuscation, not encryption",
                             "Argon2id", "pages of 25", "--hash-threads", "--hash-in-threads", "default 5500",
                             "acknowledged all of its answer, within 10 s"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(want))) << want;
    // One default for the hashing threads, said the same way wherever it is
    // given: every core but one.
    EXPECT_EQ(text.simplified().count(QStringLiteral("every core but one")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("per core"))) << text.toStdString();

    QTemporaryDir dir;
    for (int sig : {SIGTERM, SIGINT}) {
        QProcess proc;
        ASSERT_NE(StartServer(proc, dir.filePath(QStringLiteral("s.db"))), 0);
        ::kill(static_cast<pid_t>(proc.processId()), sig);
        ASSERT_TRUE(proc.waitForFinished(kHangLimitMs)) << sig;
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(proc.exitCode(), 0) << sig;
        EXPECT_TRUE(proc.readAll().contains("Stopped.")) << sig;
    }
    QProcess bad;
    bad.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"), {"--default-key", "a|bcd", "--port", "0"});
    ASSERT_TRUE(bad.waitForFinished(kHangLimitMs));
    EXPECT_EQ(bad.exitCode(), 2);
}
