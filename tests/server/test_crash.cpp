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
#include <QThread>
#include <cstdio>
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
             st.Release(w->number, st.NoteKeptHandOut(u.id, w->number, now));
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

// The server ends while a plain retrieval's answer goes out. Only a release
// it wrote once the peer had acknowledged all of the reply gives the
// transfer away: ended before (the reply noted, or the release not yet
// committed), the store opens with the transfer waiting and says so, since
// the client may or may not have the reply (a dead server's connection is
// reset as soon as the client sends, and its kernel drops what it had).
TEST(ServerCrash, APlainRetrievalGoingOutAsTheServerEndsIsSettledAsTheStoreOpens) {
    const struct {
        const char* what;
        bool releasing;  // it ends inside the release
        bool released;   // the release was committed first
    } cases[] = {
        {"its hand-out noted", false, false},
        {"inside its release", true, false},
        {"its release written", false, true},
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
            const qint64 handOut = s.NotePlainHandOut(user, number, QDateTime::currentDateTimeUtc());
            SetFaultHook([](const char* at) {
                if (std::string(at) == "ReleaseTransfer.row") _exit(7);
            });
            if (cs.releasing) s.Release(number, handOut);
            SetFaultHook({});
            if (cs.released) s.Release(number, handOut);
            _exit(7);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);
        server::Store s;
        const QStringList notes = s.Open(path);
        EXPECT_EQ(IntegrityOf(s), QStringLiteral("ok"));
        EXPECT_EQ(s.HasTransfer(user), !cs.released);
        EXPECT_EQ(s.StageOf(number), cs.released ? server::transfers::Stage::Settled : server::transfers::Stage::Waiting);
        EXPECT_EQ(s.SettledTo(number) != 0, cs.released);
        EXPECT_EQ(notes.join(QLatin1Char('\n')).contains(QStringLiteral("transfer %1 (Mover of user ann)").arg(number)),
                  !cs.released)
            << notes.join(QLatin1Char('\n')).toStdString();
        // Said once: the next opening finds nothing to settle.
        s.Close();
        server::Store again;
        EXPECT_TRUE(again.Open(path).isEmpty());
    }
}

namespace {
// A user of the server with a character waiting for transfer, uploaded when
// none waits; the character's name.
QString TransferWaiting(quint16 port, bool create) {
    if (create) {
        Peer p(port);
        p.Send(2, {"ann", "secret1", "", "", "", "True", "", "1.1.5"});
        EXPECT_EQ(p.Wait(2)->Text(2), QStringLiteral("#S"));
    }
    Peer owner(port);
    EXPECT_EQ(owner.Login("ann", "secret1")->Text(2), QStringLiteral("#S"));
    owner.Send(37);
    // Far more than the plain client's window: its reply is still on its
    // way at the kill.
    const QStringList record = LargestRecord();
    if (owner.Wait(37)->Text(2) == QStringLiteral("#S")) {
        owner.Send(36, record);
        EXPECT_EQ(owner.Wait(36)->Text(2), QStringLiteral("#S"));
    }
    return record[1];
}

// Where the character is once the server has ended: with the plain client
// (the whole record read) and, or, waiting in the store as it opens again.
struct Places {
    bool client = false;
    bool waits = false;
    QString notes;
};
Places PlacesAfter(Peer& plain, const QString& name, const QString& data, QProcess& server) {
    Places out;
    const auto r = plain.Wait(38);
    out.client = r && r->Text(2) == QStringLiteral("#S") && r->Text(3) == name;
    EXPECT_TRUE(server.state() == QProcess::NotRunning || server.waitForFinished(kHangLimitMs));
    server::Store s;
    out.notes = s.Open(data).join(QLatin1Char('\n'));
    EXPECT_EQ(IntegrityOf(s), QStringLiteral("ok"));
    out.waits = s.HasTransfer(s.UserByName("ann")->id);
    return out;
}
}  // namespace

// The server is killed at seeded moments around a plain retrieval (request
// 38, which has no confirm) and its store opened again: the character is in
// at least one place every time. The client stays silent; or sends a
// request right after the kill (the dead server's end resets the
// connection, and the client's kernel drops what it had not read); or sends
// one that the server, stopped, could not read before the kill (reset at
// once). Where the server cannot know whether the reply arrived, the
// transfer waits: two copies can be put right, none cannot.
TEST(ServerCrash, AServerKilledAroundAPlainRetrievalLeavesTheCharacterSomewhere) {
    enum class Way { Silent, SendsAfterTheKill, SendsToTheStoppedServer };
    const struct {
        const char* what;
        Way way;
    } ways[] = {{"the client stays silent", Way::Silent},
                {"the client sends right after the kill", Way::SendsAfterTheKill},
                {"the client sends to the stopped server", Way::SendsToTheStoppedServer}};
    QRandomGenerator rng(3838);
    for (const auto& w : ways) {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("plain.db"));
        int held = 0, waited = 0;
        for (int round = 0; round < 6; ++round) {
            const int afterMs = static_cast<int>(rng.bounded(31));
            SCOPED_TRACE(QStringLiteral("%1, killed %2 ms after the request").arg(QLatin1String(w.what)).arg(afterMs).toStdString());
            QProcess proc;
            const quint16 port = StartServer(proc, data);
            ASSERT_NE(port, 0);
            const QString name = TransferWaiting(port, round == 0);
            Peer plain(port, 4096);
            ASSERT_EQ(plain.Login("ann", "secret1")->Text(2), QStringLiteral("#S"));
            plain.StopReading();
            plain.Send(38);
            QThread::msleep(static_cast<unsigned long>(afterMs));
            const auto pid = static_cast<pid_t>(proc.processId());
            if (w.way == Way::SendsToTheStoppedServer) {
                ::kill(pid, SIGSTOP);
                plain.Send(6);
                EXPECT_TRUE(plain.Delivered());
            }
            ::kill(pid, SIGKILL);
            ASSERT_TRUE(proc.waitForFinished(kHangLimitMs));
            if (w.way == Way::SendsAfterTheKill) plain.Send(6);
            plain.ResumeReading();
            const Places at = PlacesAfter(plain, name, data, proc);
            EXPECT_TRUE(at.client || at.waits) << at.notes.toStdString();
            held += at.client ? 1 : 0;
            waited += at.waits ? 1 : 0;
            // A character the client holds is gone from the store only when
            // the server saw it arrive; then it does not wait there too.
            if (at.client && !at.waits) {
                EXPECT_FALSE(at.notes.contains(QStringLiteral("was going out")));
            }
        }
        std::printf("%s: the client held it %d times, it waited %d times\n", w.what, held, waited);
    }
}

// The server ends on the spot at each named point of a plain retrieval: the
// transfer then waits, or the client holds the whole record. Ended before
// the reply went out, the client has nothing and the transfer waits; ended
// inside the release, after the client had it all, it waits as well.
TEST(ServerCrash, EachCrashPointOfAPlainRetrievalLeavesTheCharacterSomewhere) {
    const struct {
        const char* point;
        bool client;  // the client holds the record
    } points[] = {{"TransferRetrieve.noted", false}, {"TransferRetrieve.sent", true}, {"ReleaseTransfer.row", true}};
    for (const auto& cs : points) {
        SCOPED_TRACE(cs.point);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("points.db"));
        QString name;
        {
            QProcess proc;
            const quint16 port = StartServer(proc, data);
            ASSERT_NE(port, 0);
            name = TransferWaiting(port, true);
            proc.terminate();
            ASSERT_TRUE(proc.waitForFinished(kHangLimitMs));
        }
        QProcess proc;
        const quint16 port = StartServer(proc, data, {"--crash-at", QString::fromLatin1(cs.point)});
        ASSERT_NE(port, 0);
        Peer plain(port);
        ASSERT_EQ(plain.Login("ann", "secret1")->Text(2), QStringLiteral("#S"));
        plain.Send(38);
        const Places at = PlacesAfter(plain, name, data, proc);
        EXPECT_EQ(proc.exitCode(), 7);
        EXPECT_TRUE(at.waits) << at.notes.toStdString();
        EXPECT_EQ(at.client, cs.client);
        EXPECT_TRUE(at.notes.contains(QStringLiteral("transfer 1 (%1 of user ann)").arg(name))) << at.notes.toStdString();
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
                             "and that is written, within 10 s", "up to 5 s for plain answers"})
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
