// A character sent for transfer from one installation and retrieved at
// another, with the game or the server ended on the spot at each named
// point of the way (the game's side as a process of its own, the server
// program on loopback), and the online window closed before the answer:
// after the next login of both installations the character is in exactly
// one place, one data file or waiting on the server, and it can still move.
// A retrieval cut off before its confirm while a third installation takes
// the character leaves it in one file too; a client with the plain
// retrieval, which has no confirm, takes nothing from under it, however it
// dies around its answer.
#include "chars_fixture.h"
#include "datastore/connection.h"
#include "datastore/settings.h"
#include "server/passwords.h"
#include "server/store.h"
#include "online/onlinesettings.h"
#include "protocol/wire.h"
#include "shell/appversion.h"
#include "support/hang_limit.h"
#include "wire_peer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

namespace {

enum class Side { None, Game, Server };
enum class Phase { Transfer, Retrieve };

struct Case {
    const char* point;  // where the side named ends
    Side side;
    Phase phase;
    const char* step = nullptr;         // the game's step; by default the phase's own
    const char* settleCrash = nullptr;  // the sender's next login ends here too
};

const Case kCases[] = {
    {"none", Side::None, Phase::Transfer},
    {"MarkTransfer.row", Side::Game, Phase::Transfer},
    {"Transfer.marked", Side::Game, Phase::Transfer},
    {"Transfer.sent", Side::Game, Phase::Transfer},
    {"Transfer.answered", Side::Game, Phase::Transfer},
    {"Player_Delete.row", Side::Game, Phase::Transfer},
    {"Transfer.answered", Side::Game, Phase::Transfer, nullptr, "Status.answered"},
    {"PutTransfer.row", Side::Server, Phase::Transfer},
    {"TransferUpload.stored", Side::Server, Phase::Transfer},
    {"the window closed", Side::None, Phase::Transfer, "close"},
    {"none", Side::None, Phase::Retrieve},
    {"Retrieve.answered", Side::Game, Phase::Retrieve},
    {"Add_Player.row", Side::Game, Phase::Retrieve},
    {"Add_Player.commit", Side::Game, Phase::Retrieve},
    {"Retrieve.stored", Side::Game, Phase::Retrieve},
    {"Confirm.answered", Side::Game, Phase::Retrieve},
    {"TransferRetrieveKept.sent", Side::Server, Phase::Retrieve},
    {"ReleaseTransfer.row", Side::Server, Phase::Retrieve},
};

class TransferCrashTest : public ::testing::Test {
protected:
    FixtureDb made{CharacterContent()};
    FixtureDb blank{CharacterContent()};
    QTemporaryDir dir;
    QString home, away, third, store;
    QProcess server;
    quint16 port = 0;
    QString output;

    void SetUp() override {
        ASSERT_TRUE(server::InitPasswords());
        FixtureCharacter(made.Open());
        made.Close();
    }
    void TearDown() override { StopServer(); }

    // Both installations and the server as they start each round: Aldric
    // in the home file only.
    void Fresh(int round) {
        const QDir d(dir.path());
        home = d.filePath(QStringLiteral("home-%1.tlm").arg(round));
        away = d.filePath(QStringLiteral("away-%1.tlm").arg(round));
        third = d.filePath(QStringLiteral("third-%1.tlm").arg(round));
        store = d.filePath(QStringLiteral("server-%1.db").arg(round));
        ASSERT_TRUE(QFile::copy(made.Path(), home));
        ASSERT_TRUE(QFile::copy(blank.Path(), away));
        ASSERT_TRUE(QFile::copy(blank.Path(), third));
        server::Store s;
        s.Open(store);
        server::UserRow u;
        u.name = QStringLiteral("wren");
        u.hash = server::HashPassword(QStringLiteral("secret1"), server::TestHashCost());
        ASSERT_TRUE(s.CreateUser(u));
        s.Close();
    }
    void StartServer(const QString& crashAt = QString()) {
        server.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--listen", "127.0.0.1", "--port", "0", "--data", store, "--login-deadline", "86400",
                         "--hash-in-threads", "--hash-threads", "1"};
        if (!crashAt.isEmpty()) args << QStringLiteral("--crash-at") << crashAt;
        server.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"), args);
        ASSERT_TRUE(server.waitForStarted(kHangLimitMs));
        static const QRegularExpression re(QStringLiteral("Listening on \\S+ port (\\d+)"));
        QString out;
        while (!re.match(out).hasMatch()) {
            ASSERT_TRUE(server.waitForReadyRead(kHangLimitMs)) << out.toStdString();
            out += QString::fromLocal8Bit(server.readAll());
        }
        port = static_cast<quint16>(re.match(out).captured(1).toUInt());
    }
    void StopServer() {
        if (server.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
        server.waitForFinished(kHangLimitMs);
    }
    // One run of the game's side; its exit code.
    int Game(const QString& data, const QString& step, const QString& crashAt = QString()) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--data", data, "--port", QString::number(port), "--settings", dir.path(), "--step", step};
        if (!crashAt.isEmpty()) args << QStringLiteral("--crash-at") << crashAt;
        p.start(QStringLiteral(BM_BINARY_DIR "/bm_transfer_game"), args);
        if (!p.waitForFinished(kHangLimitMs)) return -1;
        output += QStringLiteral("[%1 %2 %3]\n").arg(QFileInfo(data).baseName(), step, crashAt) +
                  QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static int Count(const QString& data, const char* where) {
        Connection c;
        c.Open(data, dbsettings::DatabasePassword());
        return c.Query(QStringLiteral("SELECT count(*) FROM Player WHERE Player_Name = 'Aldric'") +
                       QString::fromLatin1(where))
            .rows[0][0]
            .toInt();
    }
    int Waiting() {
        server::Store s;
        s.Open(store);
        const int n = s.HasTransfer(s.UserByName(QStringLiteral("wren"))->id) ? 1 : 0;
        s.Close();
        return n;
    }
    std::string Places() {
        return QStringLiteral("home %1, away %2, third %3, waiting %4\n")
                   .arg(Count(home, ""))
                   .arg(Count(away, ""))
                   .arg(Count(third, ""))
                   .arg(Waiting())
                   .toStdString() +
               output.toStdString();
    }
};

TEST_F(TransferCrashTest, TheCharacterIsInExactlyOnePlaceWhereverTheGameOrTheServerEnds) {
    // The order of the rounds, and which installation logs in first after
    // each, come from a fixed seed.
    QRandomGenerator rng(47);
    std::vector<const Case*> order;
    for (const Case& c : kCases) order.push_back(&c);
    for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[rng.bounded(static_cast<quint32>(i + 1))]);
    int round = 0;
    for (const Case* c : order) {
        const bool retrieve = c->phase == Phase::Retrieve;
        SCOPED_TRACE(std::string(retrieve ? "retrieve, " : "transfer, ") + c->point +
                     (c->settleCrash ? std::string(", then ") + c->settleCrash : std::string()));
        output.clear();
        Fresh(++round);
        if (HasFatalFailure()) return;
        if (retrieve) {
            StartServer();
            ASSERT_EQ(Game(home, QStringLiteral("transfer")), 0) << output.toStdString();
            StopServer();
            ASSERT_EQ(Count(home, "") + Waiting(), 1) << Places();
        }

        // The step, ended at the point.
        StartServer(c->side == Side::Server ? QString::fromLatin1(c->point) : QString());
        if (HasFatalFailure()) return;
        const QString step = c->step ? QString::fromLatin1(c->step)
                                     : retrieve ? QStringLiteral("retrieve") : QStringLiteral("transfer");
        const int rc = Game(retrieve ? away : home, step, c->side == Side::Game ? QString::fromLatin1(c->point) : QString());
        if (c->side == Side::Game)
            EXPECT_EQ(rc, 7) << "the point was not reached\n" << output.toStdString();
        else
            EXPECT_EQ(rc, 0) << output.toStdString();
        if (c->side == Side::Server) {
            ASSERT_TRUE(server.waitForFinished(kHangLimitMs));
            EXPECT_EQ(server.exitCode(), 7) << "the server's point was not reached\n" << output.toStdString();
        }
        StopServer();

        // The next logins of both, in either order.
        StartServer();
        if (HasFatalFailure()) return;
        const bool homeFirst = rng.bounded(2) == 0;
        for (const QString& data : homeFirst ? QStringList{home, away} : QStringList{away, home}) {
            const QString crash = data == home && c->settleCrash ? QString::fromLatin1(c->settleCrash) : QString();
            if (!crash.isEmpty()) {
                EXPECT_EQ(Game(data, QStringLiteral("login"), crash), 7) << output.toStdString();
            }
            EXPECT_EQ(Game(data, QStringLiteral("login")), 0) << output.toStdString();
        }
        StopServer();
        EXPECT_EQ(Count(home, "") + Count(away, "") + Waiting(), 1) << Places();
        EXPECT_EQ(Count(home, " AND coalesce(TransferMark, '') <> ''"), 0) << Places();
        EXPECT_EQ(Count(away, " AND coalesce(ReceivedConfirmed, 0) = 0 AND coalesce(ReceivedTransfer, '') <> ''"), 0)
            << Places();

        // And it can still move: what waits arrives at the next retrieval.
        StartServer();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Game(away, QStringLiteral("retrieve")), 0) << output.toStdString();
        StopServer();
        EXPECT_EQ(Count(home, "") + Count(away, ""), 1) << Places();
        EXPECT_EQ(Waiting(), 0) << Places();
    }
}

// The home installation sends Aldric; installation B retrieves it and is cut
// off before the server has its confirm; then a third takes it with our
// retrieval, and after everyone's next login Aldric is in the third file
// alone and playable, B's copy gone with its line. A client's plain
// retrieval then is told nothing waits, and Aldric stays B's.
TEST_F(TransferCrashTest, ARetrievalCutOffBeforeItsConfirmLeavesTheCharacterWithTheInstallationThatTookIt) {
    const struct {
        const char* what;
        const char* point;  // where B's retrieval ends
        Side side;
        const char* taker;                  // the third installation's step
        bool takes;                         // the third gets the character
        const char* settleCrash = nullptr;  // B's next login ends here too
    } cases[] = {
        {"B stores it and dies before its confirm", "Retrieve.stored", Side::Game, "retrieve", true},
        {"the server dies once B's retrieval is sent", "TransferRetrieveKept.sent", Side::Server, "retrieve", true},
        {"B stores it and dies; a plain retrieval is told nothing waits", "Retrieve.stored", Side::Game, "plain", false},
        {"B dies again as it hears where the character went", "Retrieve.stored", Side::Game, "retrieve", true,
         "Elsewhere.answered"},
    };
    const QString gone = QStringLiteral("Aldric went to another installation: its unconfirmed copy here was removed.");
    int round = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        output.clear();
        Fresh(++round);
        if (HasFatalFailure()) return;
        StartServer();
        ASSERT_EQ(Game(home, QStringLiteral("transfer")), 0) << output.toStdString();
        StopServer();
        ASSERT_EQ(Waiting(), 1) << Places();

        StartServer(c.side == Side::Server ? QString::fromLatin1(c.point) : QString());
        if (HasFatalFailure()) return;
        const int rc = Game(away, QStringLiteral("retrieve"), c.side == Side::Game ? QString::fromLatin1(c.point) : QString());
        if (c.side == Side::Game) {
            EXPECT_EQ(rc, 7) << "the point was not reached\n" << output.toStdString();
        } else {
            ASSERT_TRUE(server.waitForFinished(kHangLimitMs));
            EXPECT_EQ(server.exitCode(), 7) << "the server's point was not reached\n" << output.toStdString();
        }
        StopServer();
        const bool stored = Count(away, "") == 1;
        if (c.side == Side::Game) {
            EXPECT_TRUE(stored) << Places();
        }
        EXPECT_EQ(Waiting(), 1) << Places();

        StartServer();
        if (HasFatalFailure()) return;
        EXPECT_EQ(Game(third, QString::fromLatin1(c.taker)), 0) << output.toStdString();
        EXPECT_EQ(Count(third, ""), c.takes ? 1 : 0) << Places();
        const qsizetype before = output.size();
        if (c.settleCrash) {
            EXPECT_EQ(Game(away, QStringLiteral("login"), QString::fromLatin1(c.settleCrash)), 7) << output.toStdString();
        }
        for (const QString& data : {away, third, home}) EXPECT_EQ(Game(data, QStringLiteral("login")), 0) << output.toStdString();
        StopServer();

        EXPECT_EQ(Count(home, "") + Count(away, "") + Count(third, "") + Waiting(), 1) << Places();
        EXPECT_EQ(Count(c.takes ? third : away, ""), 1) << Places();
        for (const QString& data : {home, away, third})
            EXPECT_EQ(Count(data, " AND coalesce(ReceivedConfirmed, 0) = 0 AND coalesce(ReceivedTransfer, '') <> ''"), 0)
                << Places();
        EXPECT_EQ(output.mid(before).count(gone), stored && c.takes ? 1 : 0) << output.toStdString();
    }
}

}  // namespace

namespace {
// A client of the original kind: it logs in, asks with the plain retrieval
// (request 38, which has no confirm) and dies `afterMs` later, its
// connection reset or closed, having read what came meanwhile or not.
void PlainClientDies(quint16 port, int afterMs, bool resets, bool reads) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(s.waitForConnected(kHangLimitMs));
    QByteArray key = wire::ToWire(onlinesettings::DefaultKey());
    wire::Receiver rx;
    rx.SetKey(key);
    s.write(wire::Scramble(key, *wire::Frame(1, {"wren", "secret1", appversion::Text(), "0", "Brom"})));
    std::optional<wire::Fields> login;
    ASSERT_TRUE(WaitUntil([&] {
        rx.Feed(s.readAll());
        if (auto item = rx.Next()) login = wire::Fields(item->text);
        return login.has_value();
    }));
    ASSERT_EQ(login->Text(2), QStringLiteral("#S"));
    key = wire::ToWire(login->Text(3));
    s.write(wire::Scramble(key, *wire::Frame(38, {})));
    s.flush();
    if (!reads) s.setReadBufferSize(1);
    QElapsedTimer t;
    t.start();
    WaitUntil([&] { return t.elapsed() >= afterMs; }, afterMs + 1);
    if (resets) {
        const linger now{1, 0};
        ::setsockopt(static_cast<int>(s.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    s.abort();
}
}  // namespace

// Installation B stores a retrieval and is cut off before its confirm; a
// client of the same user then asks with the plain retrieval and dies at
// some moment around its answer. After the next logins the character is
// B's, in exactly one place, however the client died.
TEST_F(TransferCrashTest, APlainClientDyingAroundItsAnswerTakesNothingFromAnUnconfirmedCopy) {
    QRandomGenerator rng(38);
    for (int round = 0; round < 8; ++round) {
        const int afterMs = static_cast<int>(rng.bounded(31));
        const bool resets = round % 2 == 0, reads = round % 4 < 2;
        SCOPED_TRACE(QStringLiteral("dies %1 ms on, %2, %3")
                         .arg(afterMs)
                         .arg(resets ? "reset" : "closed")
                         .arg(reads ? "reading" : "not reading")
                         .toStdString());
        output.clear();
        Fresh(200 + round);
        if (HasFatalFailure()) return;
        StartServer();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Game(home, QStringLiteral("transfer")), 0) << output.toStdString();
        ASSERT_EQ(Game(away, QStringLiteral("retrieve"), QStringLiteral("Retrieve.stored")), 7) << output.toStdString();
        PlainClientDies(port, afterMs, resets, reads);
        if (HasFatalFailure()) return;
        for (const QString& data : {away, home}) EXPECT_EQ(Game(data, QStringLiteral("login")), 0) << output.toStdString();
        StopServer();
        EXPECT_EQ(Count(home, "") + Count(away, "") + Waiting(), 1) << Places();
        EXPECT_EQ(Count(away, " AND coalesce(ReceivedConfirmed, 0) <> 0"), 1) << Places();
    }
}
