/*
 * Drives a load run against an OnlineServer in the same process. Accounts go straight into a fresh
 * store; then one LoadPeer per connection logs in over loopback, the first peer of each group
 * makes a room and the others join it, and a 10 ms timer has every peer send lines or list
 * requests on its own schedule. All peers share one RunClock, whose timer stamps each send and
 * whose vectors collect the latencies for the percentiles. Pump runs the Qt event loop until a
 * condition holds or a time runs out, so every phase waits on flags that the socket callbacks set.
 * LoadFigures gathers the counts, and its Report turns them into a two-line summary.
 */
#include "server/loadrun.h"

#include "protocol/wire.h"
#include "server/onlineserver.h"
#include "server/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>

namespace server {

namespace {
// Reads the peak resident size from the VmHWM line of /proc/self/status, whose value is in kB. For
// example, "VmHWM:   123456 kB" gives 123456. It gives 0 when the file cannot be opened or has no
// such line.
qint64 PeakRssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Takes its own copy so that sorting leaves the caller's samples alone, and picks by nearest rank
// in milliseconds. With 10 samples it uses indexes 5 and 9 (10*99/100 = 9); one sample gives that
// sample twice; an empty vector gives zeros.
std::pair<double, double> Percentiles(std::vector<qint64> us) {
    if (us.empty()) return {0, 0};
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2] / 1000.0, us[(us.size() * 99) / 100] / 1000.0};
}

// Runs pending events in slices of at most 5 ms, with 100 µs sleeps between them, until done() is
// true (returns true) or more than ms has passed (returns false). done is checked first, so a
// condition that already holds returns at once. Socket callbacks run only inside processEvents
// here.
bool Pump(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

// Microseconds since the run began, shared by every peer.
struct RunClock {
    // Must be started before any peer stamps a send; the vectors are filled from every peer's
    // Read, in microseconds.
    QElapsedTimer timer;
    std::vector<qint64> listLatencyUs, lineLatencyUs;
    qint64 NowUs() const { return timer.nsecsElapsed() / 1000; }
};

// The socket's signals call into this object through a raw pointer, so it has to outlive its
// socket's events; RunLoad aborts every socket before clearing the peers.
struct LoadPeer {
    RunClock* clock = nullptr;
    int index = 0;
    QString name;
    std::unique_ptr<QTcpSocket> socket;
    wire::Receiver rx;
    // Starts as the server's default key and is replaced by the key from a successful login reply.
    // rx gets the same key, so sending and receiving switch together.
    QByteArray key;
    bool loggedIn = false;
    bool inRoom = false;
    bool closed = false;
    qint64 room = 0;
    int seq = 0;
    std::set<QString> seen;  // lines received, "sender/seq"
    qint64 duplicates = 0;
    qint64 listReplies = 0;
    std::deque<qint64> listSentUs;  // replies come in the order asked
    // The next moment, on the RunClock, at which this peer sends; it moves on by one interval per
    // send.
    qint64 nextDueUs = 0;

    // When wire::Frame gives nothing, nothing is written; otherwise the frame is scrambled with
    // the current key.
    void Send(int code, const QStringList& fields) {
        if (const auto plain = wire::Frame(code, fields)) socket->write(wire::Scramble(key, *plain));
    }
    void Read() {
        // Partial frames stay buffered in rx until the next readyRead; every complete item is
        // handled now.
        rx.Feed(socket->readAll());
        while (auto item = rx.Next()) {
            const wire::Fields f(item->text);
            switch (f.Code()) {
            case 1:
                // A login reply counts only when field 2 is "#S"; field 3 then holds the key for
                // the rest of the connection.
                if (f.Text(2) == QLatin1String("#S")) {
                    key = f.Text(3).toLatin1();
                    rx.SetKey(key);
                    loggedIn = true;
                }
                break;
            // The reply to the room request sent with code 16 carries the room id, which the other
            // peers of the group copy.
            case 16: room = f.Text(2).toLongLong(); inRoom = true; break;
            case 17: inRoom = f.Text(2) == QLatin1String("#S"); break;
            case 13:
            case 15:
                ++listReplies;
                // Replies are paired with the oldest outstanding send time. A reply with none
                // outstanding is still counted but adds no latency.
                if (!listSentUs.empty()) {
                    clock->listLatencyUs.push_back(clock->NowUs() - listSentUs.front());
                    listSentUs.pop_front();
                }
                break;
            case 20:
                // Field 3 is "index/seq@sentUs", which is unique per sender and sequence, so a
                // second copy counts as a duplicate and adds no latency.
                if (!seen.insert(f.Text(3)).second) {
                    ++duplicates;
                } else {
                    // The line's text ends with the moment it was said.
                    const QString text = f.Text(3);
                    // Example: "3/7@1500000" received at 1512000 µs gives 12000 µs.
                    clock->lineLatencyUs.push_back(clock->NowUs() - text.mid(text.lastIndexOf(QLatin1Char('@')) + 1).toLongLong());
                }
                break;
            default: break;
            }
        }
    }
};
}  // namespace

// Rates divide by the talking time, or by one second when it is zero. For example, 1200 lines plus
// 400 list requests over 3000 ms give qRound(533.3) = 533 requests/s. Peak memory is in whole MB,
// rounded down from kB.
QString LoadFigures::Report() const {
    const double seconds = talkMs > 0 ? talkMs / 1000.0 : 1.0;
    QString s = QStringLiteral(
                    "server load: connections %1, logged in %2, dropped %3, lines sent %4, deliveries %5 of %6, "
                    "lost: %7, duplicates %8, list requests %9 answered %10\n"
                    "  %11 requests/s, %12 deliveries/s; list reply median %13 ms, p99 %14 ms; "
                    "line delivery median %15 ms, p99 %16 ms; %17 ms in all, peak memory %18 MB")
                    .arg(connections)
                    .arg(loggedIn)
                    .arg(dropped)
                    .arg(linesSent)
                    .arg(deliveriesReceived)
                    .arg(deliveriesExpected)
                    .arg(lost)
                    .arg(duplicates)
                    .arg(listRequests)
                    .arg(listReplies)
                    .arg(qRound((linesSent + listRequests) / seconds))
                    .arg(qRound(deliveriesReceived / seconds))
                    .arg(listLatencyMs.first, 0, 'f', 2)
                    .arg(listLatencyMs.second, 0, 'f', 2)
                    .arg(lineLatencyMs.first, 0, 'f', 2)
                    .arg(lineLatencyMs.second, 0, 'f', 2)
                    .arg(elapsedMs)
                    .arg(peakRssKb / 1024);
    if (!failure.isEmpty()) s += QStringLiteral(" (failed: %1)").arg(failure);
    return s;
}

// The phases run in order, each waiting through Pump: logins, room creation, joins, the timed
// talk, then up to 15 s for outstanding deliveries and replies. A login or join timeout sets
// failure, with the first reason kept, but the run goes on, so the figures show how far it got.
LoadFigures RunLoad(const LoadSettings& settings, const QString& storeDir) {
    LoadFigures fig;
    fig.connections = settings.connections;
    // Returns with only connections filled in.
    if (!InitPasswords()) {
        fig.failure = QStringLiteral("no password library");
        return fig;
    }
    Store store;
    store.Open(QDir(storeDir).filePath(QStringLiteral("load.db")));
    // Accounts straight into the store (one hash serves them all): the run
    // measures logins, not account creation.
    const QString hash = HashPassword(QStringLiteral("loadpass"), settings.hashCost);
    {
        // Every account is made inside one transaction that is committed at the end.
        Transaction t(store.Conn());
        for (int i = 0; i < settings.connections; ++i) {
            UserRow u;
            u.name = QStringLiteral("load%1").arg(i);
            u.hash = hash;
            store.CreateUser(u);
        }
        t.Commit();
    }
    ServerOptions options;
    options.hashCost = settings.hashCost;
    options.hashThreads = settings.hashThreads;
    options.log = [](const QString&) {};
    OnlineServer srv(store, options);
    // Port 0 lets the system choose, and the choice is read back with srv.Port().
    if (!srv.Listen(QHostAddress::LocalHost, 0)) {
        fig.failure = QStringLiteral("cannot listen");
        return fig;
    }

    // clock covers the whole run for elapsedMs; run.timer is the time base for send stamps and
    // latencies.
    QElapsedTimer clock;
    clock.start();
    RunClock run;
    run.timer.start();
    std::vector<std::unique_ptr<LoadPeer>> peers;
    for (int i = 0; i < settings.connections; ++i) {
        auto p = std::make_unique<LoadPeer>();
        p->clock = &run;
        p->index = i;
        p->name = QStringLiteral("load%1").arg(i);
        p->key = options.defaultKey;
        p->rx.SetKey(p->key);
        p->socket = std::make_unique<QTcpSocket>();
        LoadPeer* raw = p.get();
        // The object behind the unique_ptr keeps its address when it is moved into peers, so the
        // captured pointers stay valid until peers is cleared.
        QObject::connect(p->socket.get(), &QTcpSocket::readyRead, [raw] { raw->Read(); });
        QObject::connect(p->socket.get(), &QTcpSocket::disconnected, [raw] { raw->closed = true; });
        QObject::connect(p->socket.get(), &QTcpSocket::connected, [raw] {
            raw->Send(1, {raw->name, QStringLiteral("loadpass"), QStringLiteral("1.1.5"), QStringLiteral("0"),
                          QStringLiteral("Char%1").arg(raw->index)});
        });
        p->socket->connectToHost(QHostAddress::LocalHost, srv.Port());
        peers.push_back(std::move(p));
    }
    // Stops at the first peer for which pred fails.
    auto all = [&](auto pred) {
        for (const auto& p : peers)
            if (!pred(*p)) return false;
        return true;
    };
    // A closed peer counts as finished, so a dropped connection does not hold this phase for the
    // full 60 s.
    if (!Pump([&] { return all([](const LoadPeer& p) { return p.loggedIn || p.closed; }); }, 60000))
        fig.failure = QStringLiteral("logins did not finish");
    for (const auto& p : peers) fig.loggedIn += p->loggedIn ? 1 : 0;

    // Rooms: the first of every group makes one, the others join it.
    const int rooms = (settings.connections + settings.roomSize - 1) / settings.roomSize;
    for (int r = 0; r < rooms; ++r) peers[r * settings.roomSize]->Send(16, {QStringLiteral("Room %1").arg(r)});
    // A timeout here records nothing; the join phase then fails for any creator still without a
    // room.
    Pump([&] {
        for (int r = 0; r < rooms; ++r)
            if (!peers[r * settings.roomSize]->inRoom) return false;
        return true;
    }, 10000);
    for (auto& p : peers)
        if (p->index % settings.roomSize != 0) {
            // With roomSize 20, peer 47 takes the room id of peer 40.
            p->room = peers[(p->index / settings.roomSize) * settings.roomSize]->room;
            p->Send(17, {QString::number(p->room)});
        }
    if (!Pump([&] { return all([](const LoadPeer& p) { return p.inRoom || p.closed; }); }, 10000) && fig.failure.isEmpty())
        fig.failure = QStringLiteral("joins did not finish");

    // Talk and list for the fixed time.
    std::map<qint64, int> members;
    // Membership is counted once after the joins; a member that drops later is still expected to
    // receive.
    for (const auto& p : peers)
        if (p->inRoom) ++members[p->room];
    // Each connection has its own due time, spread over the interval; a late
    // tick catches up, so a busy machine changes the timing, not the count.
    const qint64 intervalUs = static_cast<qint64>(settings.lineEveryMs) * 1000;
    const qint64 startUs = run.NowUs();
    const qint64 endUs = startUs + static_cast<qint64>(settings.durationMs) * 1000;
    for (auto& p : peers) p->nextDueUs = startUs + intervalUs * p->index / settings.connections;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The clamp means nothing comes due after the fixed time, even when a tick runs late.
        const qint64 now = qMin(run.NowUs(), endUs);
        for (auto& p : peers) {
            if (p->closed || !p->inRoom) continue;
            // A peer whose ticks were delayed sends everything it missed at once, each send
            // stamped with the current time.
            for (; p->nextDueUs < now; p->nextDueUs += intervalUs) {
                // listEvery must be positive. Every listEvery-th send asks for a list, with code
                // 13 for odd seq and code 15 for even seq.
                if (++p->seq % settings.listEvery == 0) {
                    p->Send(p->seq % 2 ? 13 : 15, {});
                    p->listSentUs.push_back(run.NowUs());
                    ++fig.listRequests;
                } else {
                    p->Send(20, {QString::number(p->room),
                                 QStringLiteral("%1/%2@%3").arg(p->index).arg(p->seq).arg(run.NowUs())});
                    ++fig.linesSent;
                    fig.deliveriesExpected += members[p->room] - 1;
                }
            }
        }
    });
    // The ticks fire only while Pump processes events.
    tick.start(10);
    QElapsedTimer talking;
    talking.start();
    // A condition that never holds makes Pump process events for exactly durationMs.
    Pump([] { return false; }, settings.durationMs);
    tick.stop();
    // Updates the figures on each call. seen holds distinct lines, so duplicates never help reach
    // the expected total.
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
    Pump(received, 15000);
    received();
    for (const auto& p : peers) {
        fig.duplicates += p->duplicates;
        fig.dropped += p->closed ? 1 : 0;
    }
    // talking is read after the drain, so talkMs also includes the wait for late deliveries.
    fig.talkMs = talking.elapsed();
    fig.lost = fig.deliveriesExpected - fig.deliveriesReceived;
    fig.listLatencyMs = Percentiles(run.listLatencyUs);
    fig.lineLatencyMs = Percentiles(run.lineLatencyUs);
    fig.elapsedMs = clock.elapsed();
    fig.peakRssKb = PeakRssKb();
    // abort drops each connection at once, before the peers are freed and before the server shuts
    // down.
    for (auto& p : peers) p->socket->abort();
    peers.clear();
    srv.Shutdown();
    return fig;
}

}  // namespace server
