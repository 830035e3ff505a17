/*
 * Runs one load against the server, either inside this process or as its own program, and fills
 * LoadFigures. Accounts go into the store first. Then an optional storm of simultaneous logins
 * runs on fresh connections, and the users log in a few at a time, form rooms of roomSize and talk
 * twice: once quietly and once while idle connections that never log in come and go. Every
 * LoadPeer timestamps against one shared RunClock, which also gathers latencies. Talk raises its
 * phase so that lines left over from the earlier talk are ignored. The server's CPU, threads and
 * peak memory are read from /proc around the storm and at the end.
 */
#include "bench/load/loadrun.h"

#include "protocol/wire.h"
#include "server/onlineserver.h"
#include "bench/load/procstat.h"
#include "bench/load/loadkit.h"
#include "server/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace server {

namespace {
// How long the run waits for what must come: only a hang reaches it.
constexpr int kHangMs = 120000;

// CPU ticks of each thread of a process and of its children, by thread id.
std::map<QString, qint64> ThreadTicks(qint64 pid, bool children = true) {
    // Only direct children are added (their own call passes children = false), so a grandchild's
    // threads are not counted.
    std::map<QString, qint64> out;
    if (children)
        for (qint64 child : ChildPids(pid)) out.merge(ThreadTicks(child, false));
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        // The command name in parentheses may contain spaces, so fields are split only after the
        // last ')'. Index 11 and 12 are then the stat fields utime and stime.
        const QList<QByteArray> after = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // A thread whose stat has too few fields is left out rather than counted as zero.
        if (after.size() >= 13) out[tid] = after[11].toLongLong() + after[12].toLongLong();
    }
    return out;
}

// The vector is taken by value so the caller's order stays as it was. For example, 200 samples
// give the median at index 100 and p99 at index 198; no samples give 0 for both.
std::pair<double, double> Percentiles(std::vector<qint64> us) {
    if (us.empty()) return {0, 0};
    std::sort(us.begin(), us.end());
    const auto ms = [](qint64 v) { return static_cast<double>(v) / 1000.0; };
    return {ms(us[us.size() / 2]), ms(us[(us.size() * 99) / 100])};
}

// Microseconds since the run began, shared by every peer.
struct RunClock {
    QElapsedTimer timer;
    std::vector<qint64> listLatencyUs, lineLatencyUs;
    // Every line carries the phase it was said in, so one still travelling from the previous talk
    // is not counted in this one.
    int phase = 0;  // lines of another talk are not counted
    qint64 NowUs() const { return timer.nsecsElapsed() / 1000; }
};

struct LoadPeer : LoadUser {
    RunClock* clock = nullptr;
    int index = 0;
    QString name;
    qint64 answeredUs = 0;
    // Counts turns of both kinds, lines and list requests, so it also picks which turns ask for
    // the list.
    int seq = 0;
    std::set<QString> seen;  // lines of the current talk received, "phase/sender/seq"
    qint64 duplicates = 0;
    qint64 listReplies = 0;
    // Each reply is paired with the oldest request still open, whichever list code it answers.
    std::deque<qint64> listSentUs;  // replies come in the order asked
    qint64 nextDueUs = 0;
    // Set only while the logins are paced; called once when the login is answered or the
    // connection ends.
    std::function<void()> onAnswer;

    void Start(quint16 port, const QByteArray& defaultKey) {
        MakeSocket(defaultKey);
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { Read(); });
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [this] {
            closed = true;
            Answered();
        });
        // An error counts as a close only when it left the socket unconnected, for example a
        // refused connection, so the login still counts as answered and the wait for answers
        // cannot hang on it.
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                closed = true;
                Answered();
            }
        });
        QObject::connect(socket.get(), &QTcpSocket::connected, [this] {
            // The password matches the one RunLoad gives AddAccounts, so every load and storm
            // account can log in.
            SendLogin(name, QStringLiteral("loadpass"), QStringLiteral("Char%1").arg(index));
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    void Answered() {
        // A close that comes after the login reply must not count as a second answer or call
        // onAnswer again.
        if (answered) return;
        answered = true;
        answeredUs = clock->NowUs();
        if (onAnswer) onAnswer();
    }
    void Read() {
        rx.Feed(socket->readAll());
        while (auto item = rx.Next()) {
            const wire::Fields f(item->text);
            switch (f.Code()) {
            case 1:
                TakeLogin(f);
                Answered();
                break;
            // The reply to the room request carries the new room's id, which its group's other
            // members then join.
            case 16: room = f.Text(2).toLongLong(); inRoom = true; break;
            // A join only counts when it succeeds; a refusal leaves the peer outside and Talk
            // skips it.
            case 17: inRoom = f.Text(2) == QLatin1String("#S"); break;
            case 13:
            case 15:
                ++listReplies;
                if (!listSentUs.empty()) {
                    clock->listLatencyUs.push_back(clock->NowUs() - listSentUs.front());
                    listSentUs.pop_front();
                }
                break;
            case 20: {
                // "phase/sender/seq@moment said"
                const QString text = f.Text(3);
                // Lines from an earlier phase are dropped before the duplicate check, so they
                // count neither as received nor as duplicates.
                if (text.section(QLatin1Char('/'), 0, 0).toInt() != clock->phase) break;
                if (!seen.insert(text.section(QLatin1Char('@'), 0, 0)).second) {
                    ++duplicates;
                } else {
                    clock->lineLatencyUs.push_back(clock->NowUs() - text.section(QLatin1Char('@'), 1).toLongLong());
                }
                break;
            }
            default: break;
            }
        }
    }
};

// A connection that never logs in; it learns from the server's notice why
// it was closed.
struct IdlePeer {
    std::unique_ptr<QTcpSocket> socket;
    wire::Receiver rx;
    bool byUs = false;
    bool closed = false;
    QString notice;
};

// The users talk for the fixed time: lines to their rooms and lists, each
// at its own due time, a late tick catching up so that a busy machine
// changes the timing, not the count. While they do, `during` runs every
// 10 ms with the time since the talk began.
TalkFigures Talk(std::vector<std::unique_ptr<LoadPeer>>& peers, const LoadSettings& settings, RunClock& run,
                 const std::function<void(qint64 elapsedMs)>& during) {
    TalkFigures fig;
    // The new phase makes any line from the earlier talk that is still on its way count for
    // nothing.
    ++run.phase;
    run.listLatencyUs.clear();
    run.lineLatencyUs.clear();
    for (auto& p : peers) {
        p->seen.clear();
        p->duplicates = 0;
        p->listReplies = 0;
        p->listSentUs.clear();
    }
    // Members are counted once here, so a peer that closes during the talk is still expected to
    // receive lines, and what it misses shows as lost.
    std::map<qint64, int> members;
    for (const auto& p : peers)
        if (p->inRoom && !p->closed) ++members[p->room];
    const qint64 intervalUs = static_cast<qint64>(settings.lineEveryMs) * 1000;
    const qint64 startUs = run.NowUs();
    const qint64 endUs = startUs + static_cast<qint64>(settings.durationMs) * 1000;
    // Turns are spread over the first interval. For example, with 250 ms and 1000 connections,
    // peer 500 first falls due 125 ms after the start.
    for (auto& p : peers) p->nextDueUs = startUs + intervalUs * p->index / settings.connections;
    QTimer tick;
    auto step = [&] {
        // Clamping to the end means no turn falls due after the talk's fixed time, however late
        // the last step runs.
        const qint64 now = qMin(run.NowUs(), endUs);
        if (during) during((run.NowUs() - startUs) / 1000);
        for (auto& p : peers) {
            if (p->closed || !p->inRoom) continue;
            // A late tick sends every turn it missed. For example, a step 600 ms after the last
            // with a 250 ms interval sends two or three, so the count stays right.
            for (; p->nextDueUs < now; p->nextDueUs += intervalUs) {
                if (++p->seq % settings.listEvery == 0) {
                    p->Send(p->seq % 2 ? 13 : 15, {});
                    p->listSentUs.push_back(run.NowUs());
                    ++fig.listRequests;
                } else {
                    p->Send(20, {QString::number(p->room), QStringLiteral("%1/%2/%3@%4")
                                                               .arg(run.phase)
                                                               .arg(p->index)
                                                               .arg(p->seq)
                                                               .arg(run.NowUs())});
                    ++fig.linesSent;
                    // Every other member of the room should receive the line, so a full room of 20
                    // expects 19 deliveries.
                    fig.deliveriesExpected += members[p->room] - 1;
                }
            }
        }
    };
    QObject::connect(&tick, &QTimer::timeout, step);
    tick.start(10);
    QElapsedTimer talking;
    talking.start();
    // The test never holds, so this runs events for exactly the talk's duration.
    Pump([] { return false; }, settings.durationMs);
    tick.stop();
    step();  // what fell due since the last tick: a busy machine changes no count
    // Distinct lines are counted through seen, so duplicates never make up for a lost line.
    auto received = [&] {
        qint64 n = 0, lists = 0;
        for (const auto& p : peers) {
            n += static_cast<qint64>(p->seen.size());
            lists += p->listReplies;
        }
        fig.deliveriesReceived = n;
        fig.listReplies = lists;
        return n >= fig.deliveriesExpected && lists >= fig.listRequests;
    };
    Pump(received, kHangMs);
    // Called once more so the figures reflect what arrived by the end, whether Pump returned on
    // success or on timeout.
    received();
    for (const auto& p : peers) fig.duplicates += p->duplicates;
    fig.talkMs = talking.elapsed();
    // Anything still missing after the wait counts as lost.
    fig.lost = fig.deliveriesExpected - fig.deliveriesReceived;
    fig.listLatencyMs = Percentiles(run.listLatencyUs);
    fig.lineLatencyMs = Percentiles(run.lineLatencyUs);
    return fig;
}
}  // namespace

QString TalkFigures::Report() const {
    // A talk of 0 ms is counted as one second so the rates below never divide by zero.
    const double seconds = talkMs > 0 ? static_cast<double>(talkMs) / 1000.0 : 1.0;
    return QStringLiteral(
               "lines sent %1, deliveries %2 of %3, lost %4, duplicates %5, list requests %6 answered %7; "
               "%8 requests/s, %9 deliveries/s; list reply median %10 ms, p99 %11 ms; line delivery median %12 ms, "
               "p99 %13 ms")
        .arg(linesSent)
        .arg(deliveriesReceived)
        .arg(deliveriesExpected)
        .arg(lost)
        .arg(duplicates)
        .arg(listRequests)
        .arg(listReplies)
        .arg(qRound(static_cast<double>(linesSent + listRequests) / seconds))
        .arg(qRound(static_cast<double>(deliveriesReceived) / seconds))
        .arg(listLatencyMs.first, 0, 'f', 2)
        .arg(listLatencyMs.second, 0, 'f', 2)
        .arg(lineLatencyMs.first, 0, 'f', 2)
        .arg(lineLatencyMs.second, 0, 'f', 2);
}

QString LoadFigures::Report() const {
    QStringList lines;
    lines << QStringLiteral("server in %1; password hashing on %2 threads; peak memory of the server process %3 MB")
                 .arg(serverOwnProcess ? QStringLiteral("its own process (clients in another)")
                                       : QStringLiteral("the clients' process"))
                 .arg(hashThreads)
                 .arg(static_cast<double>(serverPeakRssKb) / 1024.0, 0, 'f', 1);
    if (stormLogins > 0)
        lines << QStringLiteral("login storm: %1 simultaneous logins, %2 answered; median answer %3 ms, slowest "
                                "answer %4 ms")
                     .arg(stormLogins)
                     .arg(stormAnswered)
                     .arg(stormMedianMs, 0, 'f', 1)
                     .arg(stormSlowestMs, 0, 'f', 1) +
                 QStringLiteral("; the server used %1 ms of CPU in %2 ms (%3 cores busy on average)")
                     .arg(stormServerCpuMs)
                     .arg(stormWallMs)
                     .arg(stormWallMs > 0 ? double(stormServerCpuMs) / double(stormWallMs) : 0.0, 0, 'f', 1) +
                 (serverOwnProcess ? QStringLiteral(", %1 of its threads and hash workers at work").arg(stormBusyThreads) : QString());
    lines << QStringLiteral("users: connections %1, logged in %2, dropped %3").arg(connections).arg(loggedIn).arg(dropped);
    lines << QStringLiteral("talk: ") + quiet.Report();
    if (withIdle) {
        lines << QStringLiteral("talk with idle peers: ") + busy.Report();
        lines << QStringLiteral("idle peers: %1 opened; %2 closed by the peer, %3 closed to make room for newer "
                                "ones (places of the address full), %4 closed by the login deadline, %5 closed "
                                "otherwise, %6 left open")
                     .arg(idleOpened)
                     .arg(idleClosedByPeer)
                     .arg(idleRefused)
                     .arg(idleTimedOut)
                     .arg(idleOtherClose)
                     .arg(idleLeftOpen);
    }
    lines << QStringLiteral("%1 ms in all").arg(elapsedMs);
    QString s = lines.join(QLatin1Char('\n'));
    // The failure is added after the last line, so a failed run shows it at the end of the report.
    if (!failure.isEmpty()) s += QStringLiteral(" (failed: %1)").arg(failure);
    return s;
}

LoadFigures RunLoad(const LoadSettings& settings, const QString& storeDir) {
    LoadFigures fig;
    fig.connections = settings.connections;
    fig.stormLogins = settings.stormLogins;
    fig.hashThreads = settings.hashThreads;
    const QString storeFile = QDir(storeDir).filePath(QStringLiteral("load.db"));
    auto store = std::make_unique<Store>();
    store->Open(storeFile);
    // Storm and load accounts share one cost, so AddAccounts makes a single hash for both groups.
    if (!AddAccounts(*store, QStringLiteral("loadpass"),
                     {{QStringLiteral("load"), settings.connections, settings.hashCost},
                      {QStringLiteral("storm"), settings.stormLogins, settings.hashCost}},
                     &fig.failure))
        return fig;

    ServerOptions options;
    options.hashCost = settings.hashCost;
    options.hashThreads = settings.hashThreads;
    options.loginDeadlineMs = settings.loginDeadlineMs;
    options.unauthenticatedPerAddress = settings.unauthenticatedPerAddress;
    options.log = [](const QString&) {};
    std::shared_ptr<SteppedTimers> deadlines;
    // Stepped timers reach only a server built here; a separate program keeps its own clock.
    if (settings.steppedDeadlines && settings.serverProgram.isEmpty()) {
        deadlines = std::make_shared<SteppedTimers>();
        options.timers = deadlines;
    }
    std::unique_ptr<OnlineServer> inProcess;
    ServerProcess own;
    quint16 port = 0;
    if (settings.serverProgram.isEmpty()) {
        inProcess = std::make_unique<OnlineServer>(*store, options);
        if (!inProcess->Listen(QHostAddress::LocalHost, 0)) {
            fig.failure = QStringLiteral("cannot listen");
            return fig;
        }
        port = inProcess->Port();
    } else {
        // The store is closed before the program opens the same file, so the two processes do not
        // hold it at once.
        store->Close();
        store.reset();
        fig.serverOwnProcess = true;
        ServerProgramOptions program;
        program.storeFile = storeFile;
        // Milliseconds are rounded up to whole seconds, at least 1. For example, 1500 gives 2 and
        // 0 gives 1.
        program.loginDeadlineSeconds = qMax(1, (settings.loginDeadlineMs + 999) / 1000);
        program.unauthenticatedPerAddress = settings.unauthenticatedPerAddress;
        program.hashThreads = settings.hashThreads;
        if (!own.Start(settings.serverProgram, program, QDir(storeDir).filePath(QStringLiteral("server.log")),
                       &fig.failure))
            return fig;
        port = own.Port();
    }
    auto serverRss = [&] {
        // With the server in this process, this process's own peak memory is the server's.
        if (!fig.serverOwnProcess) return PeakRssKb();
        return own.Pid() ? PeakRssKb(own.Pid()) : 0;
    };
    // Its hash workers included; a worker replaced meanwhile takes its time along.
    auto serverCpu = [&] {
        if (!fig.serverOwnProcess) return CpuMs();
        qint64 ms = 0;
        if (own.Pid())
            for (const auto& [pid, used] : CpuMsOfTree(own.Pid())) ms += used;
        return ms;
    };
    // An in-process server has no pid of its own, so the map is empty and stormBusyThreads stays
    // 0.
    auto serverThreads = [&] { return own.Pid() ? ThreadTicks(own.Pid()) : std::map<QString, qint64>(); };

    QElapsedTimer clock;
    clock.start();
    RunClock run;
    run.timer.start();
    auto makePeers = [&](const char* prefix, int count) {
        std::vector<std::unique_ptr<LoadPeer>> made;
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<LoadPeer>();
            p->clock = &run;
            p->index = i;
            p->name = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
            made.push_back(std::move(p));
        }
        return made;
    };
    auto all = [](const std::vector<std::unique_ptr<LoadPeer>>& list, auto pred) {
        for (const auto& p : list)
            if (!pred(*p)) return false;
        return true;
    };

    // The storm: every login at the same moment, on fresh connections.
    if (settings.stormLogins > 0) {
        auto storm = makePeers("storm", settings.stormLogins);
        const qint64 startUs = run.NowUs();
        const qint64 cpuBefore = serverCpu();
        const auto threadsBefore = serverThreads();
        // All the storm's connections start in one pass with no pacing, so their logins reach the
        // server together.
        for (auto& p : storm) p->Start(port, options.defaultKey);
        if (!Pump([&] { return all(storm, [](const LoadPeer& p) { return p.answered; }); }, kHangMs))
            fig.failure = QStringLiteral("the storm's logins did not finish");
        fig.stormWallMs = (run.NowUs() - startUs) / 1000;
        fig.stormServerCpuMs = serverCpu() - cpuBefore;
        for (const auto& [tid, ticks] : serverThreads()) {
            const auto before = threadsBefore.find(tid);
            // A thread counts as busy when its ticks grew, or when it is new and has used any at
            // all.
            if (ticks > (before == threadsBefore.end() ? 0 : before->second)) ++fig.stormBusyThreads;
        }
        std::vector<qint64> us;
        for (const auto& p : storm)
            if (p->loggedIn) {
                ++fig.stormAnswered;
                us.push_back(p->answeredUs - startUs);
            }
        if (!us.empty()) {
            fig.stormMedianMs = Percentiles(us).first;
            fig.stormSlowestMs = static_cast<double>(*std::max_element(us.begin(), us.end())) / 1000.0;
        }
        // Aborting closes without a goodbye, and the pause below lets the server notice before the
        // users log in.
        for (auto& p : storm) p->socket->abort();
        storm.clear();
        Pump([] { return false; }, 200);  // the server sees them go
    }

    // The users log in a few at a time, never more than one address may have
    // waiting.
    auto peers = makePeers("load", settings.connections);
    std::size_t next = 0;
    int inFlight = 0;
    QObject loginsGuard;  // what is still queued for the logins goes with the run
    // For example, loginsInFlight 50 and unauthenticatedPerAddress 8 allow 8 at once, so the
    // server never has to refuse a user for too many waiting logins.
    const int mostAtOnce = qMax(1, qMin(settings.loginsInFlight, settings.unauthenticatedPerAddress));
    std::function<void()> startMore = [&] {
        while (next < peers.size() && inFlight < mostAtOnce) {
            LoadPeer& p = *peers[next++];
            ++inFlight;
            // The next login starts from a queued call rather than inside this socket's handler,
            // and loginsGuard's lifetime bounds it.
            p.onAnswer = [&] {
                --inFlight;
                QMetaObject::invokeMethod(&loginsGuard, [&] { startMore(); }, Qt::QueuedConnection);
            };
            p.Start(port, options.defaultKey);
        }
    };
    startMore();
    if (!Pump([&] { return next == peers.size() && all(peers, [](const LoadPeer& p) { return p.answered; }); }, kHangMs) &&
        fig.failure.isEmpty())
        fig.failure = QStringLiteral("logins did not finish");
    // Late answers must not start more logins once the wait has ended.
    for (auto& p : peers) p->onAnswer = nullptr;
    for (const auto& p : peers) fig.loggedIn += p->loggedIn ? 1 : 0;

    // Rooms: the first of every group makes one, the others join it.
    const int rooms = (settings.connections + settings.roomSize - 1) / settings.roomSize;
    for (int r = 0; r < rooms; ++r) peers[r * settings.roomSize]->Send(16, {QStringLiteral("Room %1").arg(r)});
    Pump([&] {
        for (int r = 0; r < rooms; ++r)
            if (!peers[r * settings.roomSize]->inRoom && !peers[r * settings.roomSize]->closed) return false;
        return true;
    }, kHangMs);
    for (auto& p : peers)
        if (p->index % settings.roomSize != 0) {
            // The room id is copied from the group's creator, so the creator must be in its room
            // before any other member asks to join.
            p->room = peers[(p->index / settings.roomSize) * settings.roomSize]->room;
            p->Send(17, {QString::number(p->room)});
        }
    if (!Pump([&] { return all(peers, [](const LoadPeer& p) { return p.inRoom || p.closed; }); }, kHangMs) &&
        fig.failure.isEmpty())
        fig.failure = QStringLiteral("joins did not finish");

    fig.quiet = Talk(peers, settings, run, {});

    // The same talk while connections that never log in come and go: in
    // waves over the first half of the talk, every other one closed by
    // the peer soon after, the rest left to the server.
    if (settings.idleConnections > 0) {
        fig.withIdle = true;
        std::vector<std::unique_ptr<IdlePeer>> idle;
        // One wave every 50 ms over the first half. For example, a 10000 ms talk gives 100 waves.
        const int waves = qMax(1, settings.durationMs / 2 / 50);
        int wave = 0;
        qint64 moved = 0;
        auto open = [&](qint64 elapsedMs) {
            // A stepped clock moves only as far as the talk has gone, so the server's deadlines
            // pass in step with the talk.
            if (deadlines && elapsedMs > moved) {
                deadlines->Advance(elapsedMs - moved);
                moved = elapsedMs;
            }
            for (; wave < waves && elapsedMs >= wave * 50; ++wave) {
                // The integer split hands out exactly idleConnections in total. For example, 250
                // over 100 waves gives 2 or 3 each.
                const int from = settings.idleConnections * wave / waves;
                const int to = settings.idleConnections * (wave + 1) / waves;
                for (int i = from; i < to; ++i) {
                    auto q = std::make_unique<IdlePeer>();
                    IdlePeer* raw = q.get();
                    // The handlers keep raw pointers; this is valid because the vector keeps every
                    // IdlePeer alive until idle.clear().
                    raw->rx.SetKey(options.defaultKey);
                    raw->socket = std::make_unique<QTcpSocket>();
                    QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, [raw] {
                        raw->rx.Feed(raw->socket->readAll());
                        while (auto item = raw->rx.Next()) raw->notice = wire::Fields(item->text).Text(2);
                    });
                    QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
                    if (i % 2 == 0)
                        QObject::connect(raw->socket.get(), &QTcpSocket::connected, [raw] {
                            // Using the socket as context drops this timer if the socket is
                            // destroyed first; a connection the server already closed is left
                            // alone.
                            QTimer::singleShot(200, raw->socket.get(), [raw] {
                                if (raw->closed) return;
                                raw->byUs = true;
                                raw->socket->abort();
                                raw->closed = true;
                            });
                        });
                    raw->socket->connectToHost(QHostAddress::LocalHost, port);
                    idle.push_back(std::move(q));
                }
            }
        };
        fig.busy = Talk(peers, settings, run, open);
        fig.idleOpened = static_cast<int>(idle.size());
        // Every idle connection ends: closed by its peer, to make room, or by
        // its deadline; a stepped clock passes the deadline of each, also of
        // one the server takes only now.
        Pump([&] {
            // Each poll moves the stepped clock by a full deadline, so even an idle connection the
            // server registers only now times out.
            if (deadlines) deadlines->Advance(settings.loginDeadlineMs);
            for (const auto& q : idle)
                if (!q->closed) return false;
            return true;
        }, deadlines ? kHangMs : settings.loginDeadlineMs + 10000);
        for (auto& q : idle) {
            if (!q->closed) {
                ++fig.idleLeftOpen;
                q->socket->abort();
            } else if (q->byUs) {
                ++fig.idleClosedByPeer;
            } else if (q->notice == QLatin1String(choices::kTooManyUnauthenticated)) {  // made room
                ++fig.idleRefused;
            } else if (q->notice == QLatin1String(choices::kLoginTooLate)) {
                ++fig.idleTimedOut;
            } else {
                ++fig.idleOtherClose;
            }
        }
        idle.clear();
    }

    // Any user whose connection closed before the end counts as dropped, whatever the cause.
    for (const auto& p : peers) fig.dropped += p->closed ? 1 : 0;
    fig.elapsedMs = clock.elapsed();
    fig.serverPeakRssKb = serverRss();
    // The users are aborted before the server shuts down, so none of them counts the server's
    // ending as a delivery or a close.
    for (auto& p : peers) p->socket->abort();
    peers.clear();
    if (inProcess) inProcess->Shutdown();
    own.Stop();
    return fig;
}

}  // namespace server
