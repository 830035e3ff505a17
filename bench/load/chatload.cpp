/*
 * Runs a chat load test against a server process and measures its latency, delivery and cost.
 * RunChatLoad makes a fresh store with accounts, starts the server, and spawns client processes
 * (ChatClientMain), each driving one slice of the players from its own loopback address. Parent
 * and children talk in text lines over stdin/stdout, in this order: talkers say READY and storm
 * clients say WAITING; the parent sends TALK and STORM with start times; children answer TALKED,
 * STORMED and DRAINED; then REPORT brings RESULT, HISTALL and HISTWINDOW, and QUIT ends them.
 * Latencies go back as encoded LatencyHistograms and are merged in the parent.
 */
#include "bench/load/chatload.h"

#include "protocol/wire.h"
#include "server/hashworker.h"
#include "server/passwords.h"
#include "bench/load/procstat.h"
#include "bench/load/loadkit.h"
#include "server/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <map>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace server {

namespace {
// One clock for every process of the run.
qint64 MonoUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Microseconds, with nanoseconds truncated; the parent's TALK and STORM times and each line's
    // sentUs are compared with this same clock in other processes.
    return static_cast<qint64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Histogram bins are log-spaced, each about 1% wider than the last: bin b covers [1.01^b,
// 1.01^(b+1)) microseconds.
constexpr double kBinBase = 1.01;
const QByteArray kPassword = "chatpass";
// Caps the talk-mode logins that are started but not yet answered; storm mode dials every peer at
// once and ignores it.
constexpr int kLoginsInFlight = 25;  // per client process

// The from_chars result is ignored: parsing stops at the first non-digit, and if no digits are
// found v stays 0.
qint64 ParseInt(const char* from, const char* to) {
    qint64 v = 0;
    std::from_chars(from, to, v);
    return v;
}

// Writes one protocol line and flushes at once, because the parent waits for whole lines on its
// pipe and a buffered line would stall its AllSay.
void Say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

// ---- latency histogram ----------------------------------------------------

void LatencyHistogram::Add(qint64 us) {
    // Clamped to 1 because log(0) is minus infinity; maxUs still records the unclamped value.
    const qint64 v = qMax<qint64>(us, 1);
    // Bin is floor(log base 1.01 of v): 1000 µs gives 6.908 / 0.00995 ≈ 694.2, so bin 694, which
    // covers about 997.6 to 1007.6 µs.
    ++bins[static_cast<int>(std::floor(std::log(static_cast<double>(v)) / std::log(kBinBase)))];
    ++count;
    maxUs = qMax(maxUs, us);
}

void LatencyHistogram::Merge(const LatencyHistogram& o) {
    // Bin numbers mean the same in every process because all of them use kBinBase, so counts can
    // simply be added.
    for (const auto& [b, n] : o.bins) bins[b] += n;
    count += o.count;
    maxUs = qMax(maxUs, o.maxUs);
}

double LatencyHistogram::QuantileMs(double q) const {
    if (count == 0) return 0;
    // The rank of the wanted sample: q = 0.5 with 7 samples needs the 4th smallest; q = 0 needs 0,
    // so the first bin answers.
    const auto need = static_cast<qint64>(std::ceil(q * static_cast<double>(count)));
    qint64 seen = 0;
    for (const auto& [b, n] : bins) {
        seen += n;
        // Reports the bin's upper edge, capped at the largest sample, so the estimate is high by
        // at most one bin width (about 1%) and never exceeds maxUs.
        if (seen >= need) return std::min(std::pow(kBinBase, b + 1), static_cast<double>(maxUs)) / 1000.0;
    }
    // Reached only when the bins hold fewer samples than the rank needs, such as q above 1 or a
    // decoded count larger than the bin totals.
    return static_cast<double>(maxUs) / 1000.0;
}

QString LatencyHistogram::Encode() const {
    // Text form "count,maxUs,bin:n,...", e.g. "3,1200,694:2,713:1"; it has no spaces, so it fits
    // after one word on a single stdout line.
    QStringList parts = {QString::number(count), QString::number(maxUs)};
    for (const auto& [b, n] : bins) parts << QStringLiteral("%1:%2").arg(b).arg(n);
    return parts.join(QLatin1Char(','));
}

LatencyHistogram LatencyHistogram::Decode(const QString& text) {
    LatencyHistogram h;
    // Fewer than two fields gives an empty histogram; non-numeric fields parse as 0, and a
    // repeated bin adds up.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 2) return h;
    h.count = parts[0].toLongLong();
    h.maxUs = parts[1].toLongLong();
    for (int i = 2; i < parts.size(); ++i) h.bins[parts[i].section(QLatin1Char(':'), 0, 0).toInt()] +=
        parts[i].section(QLatin1Char(':'), 1).toLongLong();
    return h;
}

long RaiseOpenFileLimit() {
    rlimit r{};
    // Returns -1 when the limit can't be read; otherwise the soft limit in force after the
    // attempt.
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return -1;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        // Soft limit raised to the hard one; a failure here is not reported, and the re-read below
        // returns what actually applies. Processes started later inherit the limit.
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
    }
    return static_cast<long>(r.rlim_cur);
}

double OneHashMs() {
    // Returns 0 when password hashing can't be set up.
    if (!InitPasswords()) return 0;
    const QString stored = HashPassword(QString::fromLatin1(kPassword), DefaultHashCost());
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        VerifyPassword(stored, QString::fromLatin1(kPassword));
        runs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    // The median of five timed verifications at the default cost, run on this thread: the
    // third-fastest.
    return runs[runs.size() / 2];
}

double ChecksOnWorkersMs(const QString& program, int workers, int checks) {
    // Wall time in milliseconds for `checks` verifications spread over `workers` threads sharing
    // one HashWorkers; 0 for bad input.
    if (!InitPasswords() || workers < 1 || checks < 1) return 0;
    const QString password = QString::fromLatin1(kPassword);
    const QString stored = HashPassword(password, DefaultHashCost());
    HashWorkers hashers(program, workers);
    // Every worker started and warm first: a storm meets them running.
    {
        std::vector<std::thread> warm;
        for (int w = 0; w < workers; ++w) warm.emplace_back([&] { hashers.Verify(stored, password); });
        for (std::thread& t : warm) t.join();
    }
    // fetch_sub returns the old value, so exactly `checks` calls pass: with checks 3 the values 3,
    // 2 and 1 verify, and 0 and below stop each thread.
    std::atomic<int> left{checks};
    QElapsedTimer t;
    // The timed span includes starting and joining the threads.
    t.start();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            while (left.fetch_sub(1) > 0) hashers.Verify(stored, password);
        });
    for (std::thread& th : threads) th.join();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// ---- the client process ---------------------------------------------------

namespace {

// Defaults stand when a flag is absent; port, count and source must be given (ChatClientMain
// refuses otherwise).
struct ClientArgs {
    quint16 port = 0;
    QHostAddress source;
    QByteArray key;
    QString prefix;
    int first = 0;
    int count = 0;
    int roomSize = 20;
    int lineEveryMs = 250;
    int listEvery = 4;
    int drainMs = 20000;
    bool storm = false;
};

// One simulated player; the login and socket fields it uses (socket, rx, loggedIn, answered,
// closed, room, inRoom) come from LoadUser.
struct ChatPeer : LoadUser {
    int index = 0;  // the player's number in the run
    QByteArray name;
    qint64 startUs = 0;
    // Set when login is answered or the socket closes, whichever comes first.
    qint64 answerUs = 0;
    // The talk.
    int turn = 0;
    qint64 linesSent = 0;
    // The next scheduled send time; Tick advances it by the line interval, skipping none.
    qint64 nextDueUs = 0;
    std::vector<qint64> lastSeq;  // per place in the room: the last line seen from that member
    // Only lines with a sequence higher than the last seen from that sender count; the rest are
    // duplicates.
    qint64 received = 0;
    qint64 duplicates = 0;
    qint64 listSent = 0;
    qint64 listReplies = 0;
};

class ChatClient : public QObject {
public:
    // Every peer is built up front and never moves, so raw pointers to it stay valid; index is
    // global across the run, so names are unique between processes.
    explicit ChatClient(ClientArgs a) : a_(std::move(a)) {
        for (int i = 0; i < a_.count; ++i) {
            auto p = std::make_unique<ChatPeer>();
            p->index = a_.first + i;
            p->name = QStringLiteral("%1%2").arg(a_.prefix).arg(p->index).toLatin1();
            p->lastSeq.assign(static_cast<size_t>(a_.roomSize), 0);
            peers_.push_back(std::move(p));
        }
        // Commands arrive on file descriptor 0; the 5 ms precise tick sends the lines that have
        // come due.
        stdin_ = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
        connect(stdin_.get(), &QSocketNotifier::activated, this, [this] { ReadCommands(); });
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(5);
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Begin() {
        // Storm mode only prepares the sockets and says WAITING; it stops at the first bind
        // failure, which has already printed FAILED.
        if (a_.storm) {
            for (auto& p : peers_)
                if (!Prepare(*p)) return;
            Say("WAITING");
            return;
        }
        StartMore();
    }

private:
    void Connect(ChatPeer& p) {
        if (Prepare(p)) Dial(p);
    }

    // The socket made and bound, not yet connected: a storm's peers are
    // prepared before its moment, so that the moment only dials them.
    bool Prepare(ChatPeer& p) {
        p.MakeSocket(a_.key);
        // Captured raw because the unique_ptr keeps the ChatPeer at one address for the client's
        // lifetime.
        ChatPeer* raw = &p;
        connect(p.socket.get(), &QTcpSocket::readyRead, this, [this, raw] { Read(*raw); });
        connect(p.socket.get(), &QTcpSocket::disconnected, this, [this, raw] { Closed(*raw); });
        // Only an error that leaves the socket unconnected, such as a refused connect, counts as
        // closing the peer.
        connect(p.socket.get(), &QTcpSocket::errorOccurred, this, [this, raw](QAbstractSocket::SocketError) {
            if (raw->socket->state() == QAbstractSocket::UnconnectedState) Closed(*raw);
        });
        // The login goes out the moment TCP connects, so login latency starts at Dial.
        connect(p.socket.get(), &QTcpSocket::connected, this, [raw] {
            raw->SendLogin(QString::fromLatin1(raw->name), QString::fromLatin1(kPassword),
                           QStringLiteral("Hero%1").arg(raw->index));
        });
        // Bound to this process's own loopback source address on an ephemeral port; on failure the
        // peer is closed at once, which also counts as its answer.
        if (!p.socket->bind(a_.source, 0)) {
            Say("FAILED cannot bind " + a_.source.toString().toLatin1());
            Closed(p);
            return false;
        }
        return true;
    }

    void Dial(ChatPeer& p) {
        p.startUs = MonoUs();
        p.socket->connectToHost(QHostAddress::LocalHost, a_.port);
    }

    void StartMore() {
        // Refills the window: next_ is the first peer not yet started, and inFlight_ drops as
        // answers arrive.
        while (next_ < peers_.size() && inFlight_ < kLoginsInFlight) {
            ++inFlight_;
            Connect(*peers_[next_++]);
        }
    }

    void Answered(ChatPeer& p) {
        // Runs once per peer, whether from a login reply or from a close.
        if (p.answered) return;
        p.answered = true;
        p.answerUs = MonoUs();
        if (a_.storm) {
            // When every storm peer has an answer, logged in or closed, the storm result is
            // printed.
            if (++stormAnswered_ == peers_.size()) StormDone();
            return;
        }
        --inFlight_;
        // The first peer of each room creates it with code 16, e.g. with roomSize 20 index 40 asks
        // for "Room 2"; process slices start at multiples of roomSize, so this peer is also the
        // group's first entry in peers_.
        if (p.loggedIn && (p.index % a_.roomSize) == 0) p.Send(16, {QStringLiteral("Room %1").arg(p.index / a_.roomSize)});
        JoinWaiting();
        StartMore();
        CheckReady();
    }

    void Closed(ChatPeer& p) {
        // Once only; a close also answers the peer, so its in-flight slot is freed and storm
        // counting moves on.
        if (p.closed) return;
        p.closed = true;
        Answered(p);
        CheckReady();
    }

    // The members of p's room, by their place in peers_.
    size_t GroupStart(const ChatPeer& p) const {
        // E.g. first 40, roomSize 20, index 67: (27 / 20) * 20 = 20, so peers_[20..39], indices
        // 60..79, share the room.
        return static_cast<size_t>(((p.index - a_.first) / a_.roomSize) * a_.roomSize);
    }

    void Read(ChatPeer& p) {
        // rx reassembles whole messages, each of the form "code|fields...".
        p.rx.Feed(p.socket->readAll());
        while (auto item = p.rx.Next()) {
            const QByteArray& m = item->text;
            const int bar = static_cast<int>(m.indexOf('|'));
            // A message with no bar, or an empty code, is skipped.
            if (bar <= 0) continue;
            const qint64 code = ParseInt(m.constData(), m.constData() + bar);
            switch (code) {
            case 1:
                p.TakeLogin(wire::Fields(m));
                // The login reply settles the peer, successful or not.
                Answered(p);
                break;
            case 16: {
                const wire::Fields f(m);
                // Room created: field 2 is the room id; the creator is inside, and the rest of its
                // group waits to join.
                p.room = f.Text(2).toLongLong();
                p.inRoom = true;
                const size_t from = GroupStart(p);
                // The min bound covers a last group cut short at the end of peers_.
                for (size_t i = from + 1; i < std::min(from + static_cast<size_t>(a_.roomSize), peers_.size()); ++i) {
                    ChatPeer& member = *peers_[i];
                    member.room = p.room;
                    pendingJoins_.push_back(&member);
                }
                JoinWaiting();
                CheckReady();
                break;
            }
            case 17: {
                // The peer is in the room only if field 2 is "#S"; any other reply leaves it
                // outside.
                p.inRoom = wire::Fields(m).Text(2) == QLatin1String("#S");
                CheckReady();
                break;
            }
            case 15:
                // Counted so draining can wait until every list request has been answered.
                ++p.listReplies;
                break;
            case 20: {
                // "20|speaker|index/seq@sentUs|"
                const char* s = m.constData();
                const char* end = s + m.size();
                // Finds the third field. E.g. "20|p45|45/7@123456789|" gives sender 45, seq 7 and
                // sentUs 123456789.
                const char* f3 = static_cast<const char*>(memchr(s + bar + 1, '|', static_cast<size_t>(end - s - bar - 1)));
                if (!f3) break;
                ++f3;
                const char* slash = static_cast<const char*>(memchr(f3, '/', static_cast<size_t>(end - f3)));
                const char* at = slash ? static_cast<const char*>(memchr(slash, '@', static_cast<size_t>(end - slash))) : nullptr;
                const char* close = at ? static_cast<const char*>(memchr(at, '|', static_cast<size_t>(end - at))) : nullptr;
                if (!close) break;
                const qint64 sender = ParseInt(f3, slash);
                const qint64 seq = ParseInt(slash + 1, at);
                const qint64 sentUs = ParseInt(at + 1, close);
                // Place within the room, because rooms begin at multiples of roomSize: sender 45
                // with roomSize 20 is place 5. A negative sender becomes a huge size_t and is
                // dropped below.
                const auto place = static_cast<size_t>(sender % a_.roomSize);
                if (place >= p.lastSeq.size()) break;
                // Also catches lines arriving out of order, since only a sequence beyond the last
                // seen counts.
                if (seq <= p.lastSeq[place]) {
                    ++p.duplicates;
                    break;
                }
                p.lastSeq[place] = seq;
                ++p.received;
                // Latency is the receive time minus the sender's stamp, on the same monotonic
                // clock.
                samples_.push_back({sentUs, MonoUs() - sentUs});
                break;
            }
            default:
                break;
            }
        }
    }

    // Members join as soon as both they and their room are there.
    void JoinWaiting() {
        // Only members already logged in and not yet in a room are sent the join (code 17).
        for (ChatPeer* member : pendingJoins_)
            if (member->loggedIn && !member->inRoom) member->Send(17, {QString::number(member->room)});
        // Logged-in and closed members leave the queue; members still logging in stay until their
        // answer calls this again.
        pendingJoins_.erase(std::remove_if(pendingJoins_.begin(), pendingJoins_.end(),
                                           [](ChatPeer* m) { return m->loggedIn || m->closed; }),
                            pendingJoins_.end());
    }

    void CheckReady() {
        // Talk mode only, and only once.
        if (a_.storm || ready_) return;
        if (next_ < peers_.size()) return;
        JoinWaiting();
        int inRoom = 0;
        for (const auto& p : peers_) {
            // READY waits until every peer is answered and every live logged-in peer is in a room;
            // failed logins don't block it.
            if (!p->answered) return;
            if (p->loggedIn && !p->closed && !p->inRoom) return;
            inRoom += p->inRoom ? 1 : 0;
        }
        ready_ = true;
        // Reports how many peers made it into rooms.
        Say(QByteArray("READY ") + QByteArray::number(inRoom));
    }

    void ReadCommands() {
        char buf[4096];
        const ssize_t n = read(0, buf, sizeof buf);
        // End of input or a read error means the parent is gone, so the client exits.
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        // One read may hold several commands or part of one; only whole lines are acted on.
        commands_.append(buf, static_cast<qsizetype>(n));
        for (;;) {
            const qsizetype nl = commands_.indexOf('\n');
            if (nl < 0) break;
            const QList<QByteArray> words = commands_.left(nl).trimmed().split(' ');
            commands_.remove(0, nl + 1);
            const QByteArray& what = words.value(0);
            if (what == "TALK") {
                talkStartUs_ = words.value(1).toLongLong();
                talkEndUs_ = talkStartUs_ + words.value(2).toLongLong() * 1000;
                const qint64 interval = static_cast<qint64>(a_.lineEveryMs) * 1000;
                // Spreads first sends across one interval: with lineEveryMs 250 and count 100,
                // index 37 first sends at start + 92500 µs.
                for (auto& p : peers_) p->nextDueUs = talkStartUs_ + interval * (p->index % a_.count) / a_.count;
                tick_.start();
            } else if (what == "STORM") {
                const qint64 atUs = words.value(1).toLongLong();
                // The timer fires up to a few milliseconds early, then the spin waits for the
                // exact microsecond, so every storm process dials together; answer times are
                // measured from the parent's atUs.
                QTimer::singleShot(static_cast<int>(qMax<qint64>(0, (atUs - MonoUs()) / 1000)), Qt::PreciseTimer, this,
                                   [this, atUs] {
                                       while (MonoUs() < atUs) {}
                                       stormStartUs_ = atUs;
                                       for (auto& p : peers_) Dial(*p);
                                   });
            } else if (what == "REPORT") {
                // The two arguments bound the send times that go into the window histogram.
                Report(words.value(1).toLongLong(), words.value(2).toLongLong());
            } else if (what == "QUIT") {
                for (auto& p : peers_)
                    if (p->socket) p->socket->abort();
                QCoreApplication::exit(0);
                return;
            }
        }
    }

    void Tick() {
        const qint64 now = MonoUs();
        // Catches up: every slot due by now but before the talk end is sent, so a late tick sends
        // a burst rather than skipping turns.
        const qint64 until = std::min(now, talkEndUs_);
        const qint64 interval = static_cast<qint64>(a_.lineEveryMs) * 1000;
        for (auto& pp : peers_) {
            ChatPeer& p = *pp;
            if (p.closed || !p.inRoom) continue;
            for (; p.nextDueUs <= until && p.nextDueUs < talkEndUs_; p.nextDueUs += interval) {
                if (++p.turn % a_.listEvery == 0) {
                    p.Send(15, {});
                    ++p.listSent;
                } else {
                    ++p.linesSent;
                    // The payload "index/seq@sentUs" is what Read parses on the receiving members.
                    p.Send(20, {QString::number(p.room),
                                QStringLiteral("%1/%2@%3").arg(p.index).arg(p.linesSent).arg(MonoUs())});
                }
            }
        }
        if (now < talkEndUs_) return;
        tick_.stop();
        Say("TALKED");
        // After the talk, a 50 ms poll says DRAINED once every expected line and list reply has
        // arrived, or once drainMs has passed, then deletes its timer.
        drainUntilUs_ = MonoUs() + static_cast<qint64>(a_.drainMs) * 1000;
        auto* drain = new QTimer(this);
        connect(drain, &QTimer::timeout, this, [this, drain] {
            if (!AllDelivered() && MonoUs() < drainUntilUs_) return;
            drain->deleteLater();
            Say("DRAINED");
        });
        drain->start(50);
    }

    qint64 Expected(const ChatPeer& p) const {
        // What p should have received: the lines sent by the other in-room members of its group.
        // Rooms never span processes, so all of them are here.
        qint64 n = 0;
        const size_t from = GroupStart(p);
        for (size_t i = from; i < std::min(from + static_cast<size_t>(a_.roomSize), peers_.size()); ++i)
            if (peers_[i].get() != &p && peers_[i]->inRoom) n += peers_[i]->linesSent;
        return n;
    }

    bool AllDelivered() const {
        for (const auto& p : peers_) {
            if (p->closed || !p->inRoom) continue;
            if (p->received < Expected(*p) || p->listReplies < p->listSent) return false;
        }
        return true;
    }

    void Report(qint64 fromUs, qint64 toUs) {
        // Traffic counts cover in-room peers only; the membership counts cover all of them.
        qint64 sent = 0, expected = 0, received = 0, dup = 0, lists = 0, listReplies = 0;
        int loggedIn = 0, inRoom = 0, closed = 0;
        for (const auto& p : peers_) {
            loggedIn += p->loggedIn ? 1 : 0;
            inRoom += p->inRoom ? 1 : 0;
            closed += p->closed ? 1 : 0;
            if (!p->inRoom) continue;
            sent += p->linesSent;
            expected += Expected(*p);
            received += p->received;
            dup += p->duplicates;
            lists += p->listSent;
            listReplies += p->listReplies;
        }
        LatencyHistogram all, window;
        for (const auto& [sentUs, us] : samples_) {
            all.Add(us);
            // The window takes samples by send time in [fromUs, toUs] inclusive, the storm's span
            // in a storm run.
            if (sentUs >= fromUs && sentUs <= toUs) window.Add(us);
        }
        Say(QStringLiteral("RESULT logged=%1 inroom=%2 closed=%3 sent=%4 expected=%5 received=%6 dup=%7 lists=%8 "
                           "listreplies=%9")
                .arg(loggedIn)
                .arg(inRoom)
                .arg(closed)
                .arg(sent)
                .arg(expected)
                .arg(received)
                .arg(dup)
                .arg(lists)
                .arg(listReplies)
                .toLatin1());
        Say("HISTALL " + all.Encode().toLatin1());
        Say("HISTWINDOW " + window.Encode().toLatin1());
    }

    void StormDone() {
        // ok counts logged-in peers and refused the rest; slowestus covers successes only, while
        // endus, an absolute time, covers every answer.
        std::vector<qint64> us;
        int ok = 0;
        qint64 lastUs = 0;
        for (const auto& p : peers_) {
            lastUs = qMax(lastUs, p->answerUs);
            if (!p->loggedIn) continue;
            ++ok;
            us.push_back(p->answerUs - stormStartUs_);
        }
        std::sort(us.begin(), us.end());
        // Every answer's time goes back: the storm's median is over all of
        // its processes' logins, not a median of their medians.
        QByteArray each;
        // Ascending answer times, comma-separated, on one line after "answersus ".
        for (const qint64 u : us) each += (each.isEmpty() ? "" : ",") + QByteArray::number(u);
        Say(QStringLiteral("STORMED ok=%1 refused=%2 slowestus=%3 endus=%4 answersus ")
                .arg(ok)
                .arg(static_cast<int>(peers_.size()) - ok)
                .arg(us.empty() ? 0 : us.back())
                .arg(lastUs)
                .toLatin1() +
            each);
    }

    ClientArgs a_;
    std::vector<std::unique_ptr<ChatPeer>> peers_;
    // Members of created rooms still waiting to send their join; the pointers point into peers_.
    std::vector<ChatPeer*> pendingJoins_;
    std::unique_ptr<QSocketNotifier> stdin_;
    QByteArray commands_;
    QTimer tick_;
    // next_ and inFlight_ pace talk-mode logins; stormAnswered_ counts storm answers.
    size_t next_ = 0;
    int inFlight_ = 0;
    bool ready_ = false;
    size_t stormAnswered_ = 0;
    qint64 stormStartUs_ = 0;
    qint64 talkStartUs_ = 0;
    qint64 talkEndUs_ = 0;
    qint64 drainUntilUs_ = 0;
    // One entry per counted line, used by Report for both histograms.
    std::vector<std::pair<qint64, qint64>> samples_;  // sent, latency (µs)
};

}  // namespace

int ChatClientMain(int argc, char** argv) {
    // Hundreds of sockets: Qt's own event loop, as the server's (the GLib
    // one looks socket notifiers up in a list).
    qputenv("QT_NO_GLIB", "1");
    // Flags begin at index 2 because the parent passes "--chat-client" first; they are read in
    // key-value pairs, unknown keys are ignored, and a trailing odd word is dropped.
    QCoreApplication app(argc, argv);
    ClientArgs a;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == QLatin1String("--port")) a.port = static_cast<quint16>(v.toUInt());
        else if (k == QLatin1String("--source")) a.source = QHostAddress(v);
        else if (k == QLatin1String("--key")) a.key = v.toLatin1();
        else if (k == QLatin1String("--prefix")) a.prefix = v;
        else if (k == QLatin1String("--first")) a.first = v.toInt();
        else if (k == QLatin1String("--count")) a.count = v.toInt();
        else if (k == QLatin1String("--room-size")) a.roomSize = qMax(1, v.toInt());
        else if (k == QLatin1String("--line-ms")) a.lineEveryMs = qMax(1, v.toInt());
        else if (k == QLatin1String("--list-every")) a.listEvery = qMax(1, v.toInt());
        else if (k == QLatin1String("--drain-ms")) a.drainMs = v.toInt();
        else if (k == QLatin1String("--mode")) a.storm = v == QLatin1String("storm");
    }
    // Exits with status 2 after a FAILED line, which the parent treats as a failed child.
    if (a.port == 0 || a.count <= 0 || a.source.isNull()) {
        Say("FAILED bad arguments");
        return 2;
    }
    ChatClient client(a);
    // Begin is deferred so it runs inside the event loop.
    QTimer::singleShot(0, &client, [&client] { client.Begin(); });
    return app.exec();
}

// ---- the run ---------------------------------------------------------------

namespace {

// A child process spoken to by lines on its standard input and output.
class Child {
public:
    explicit Child(QString name) : name_(std::move(name)) {}
    // The child's stderr is appended to the shared log; stdout is split into lines, gathered only
    // while an event loop runs.
    bool Start(const QString& program, const QStringList& args, const QString& logFile) {
        proc_.setProgram(program);
        proc_.setArguments(args);
        proc_.setStandardErrorFile(logFile, QIODevice::Append);
        QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] {
            buffer_ += proc_.readAllStandardOutput();
            for (;;) {
                const qsizetype nl = buffer_.indexOf('\n');
                if (nl < 0) break;
                lines_.push_back(QString::fromLatin1(buffer_.left(nl)));
                buffer_.remove(0, nl + 1);
            }
        });
        proc_.start();
        return proc_.waitForStarted(10000);
    }
    void Tell(const QByteArray& line) {
        proc_.write(line + '\n');
    }
    // The first line received that starts with what, taken out.
    std::optional<QString> Take(const QString& what) {
        // Removing the line means each reply is consumed once; other lines stay queued for later
        // Takes.
        for (auto it = lines_.begin(); it != lines_.end(); ++it)
            if (it->startsWith(what)) {
                QString l = *it;
                lines_.erase(it);
                return l;
            }
        return std::nullopt;
    }
    bool Failed() const {
        // A child counts as failed once it exits or has printed any FAILED line.
        if (proc_.state() == QProcess::NotRunning) return true;
        for (const QString& l : lines_)
            if (l.startsWith(QLatin1String("FAILED"))) return true;
        return false;
    }
    QString Name() const { return name_; }
    qint64 Pid() const { return proc_.processId(); }
    // QUIT first, then kill if the child hasn't exited within 5 seconds.
    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        Tell("QUIT");
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    ~Child() { Stop(); }

private:
    QString name_;
    QProcess proc_;
    QByteArray buffer_;
    std::vector<QString> lines_;
};

qint64 Value(const QString& line, const char* key) {
    // Reads key=number pairs: Value("RESULT logged=100 dup=0", "dup") is 0 and "logged" gives 100;
    // a missing key also gives 0.
    static const QRegularExpression word(QStringLiteral("(\\w+)=(-?\\d+)"));
    auto it = word.globalMatch(line);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) == QLatin1String(key)) return m.captured(2).toLongLong();
    }
    return 0;
}

// Waits until every child has said what; false on a child's failure or when
// the hang limit passes.
bool AllSay(std::vector<std::unique_ptr<Child>>& kids, const QString& what, std::vector<QString>* said, int ms,
            QString* failure) {
    std::vector<std::optional<QString>> got(kids.size());
    // The predicate ends the wait early when a child that hasn't answered has failed; lines come
    // back in child order.
    const bool ok = Pump([&] {
        bool all = true;
        for (size_t i = 0; i < kids.size(); ++i) {
            if (!got[i]) got[i] = kids[i]->Take(what);
            if (!got[i]) {
                if (kids[i]->Failed()) return true;
                all = false;
            }
        }
        return all;
    }, ms);
    for (size_t i = 0; i < kids.size(); ++i)
        if (!got[i]) {
            *failure = QStringLiteral("%1 did not say %2%3").arg(kids[i]->Name(), what,
                                                                 ok ? QStringLiteral(" (it failed)") : QString());
            return false;
        }
    if (said)
        for (auto& g : got) said->push_back(*g);
    return true;
}

}  // namespace

ChatLoadFigures RunChatLoad(const ChatLoadSettings& s, const QString& storeDir) {
    ChatLoadFigures fig;
    fig.players = s.players;
    fig.stormLogins = s.stormLogins;
    fig.talkMs = s.talkMs;
    RaiseOpenFileLimit();
    // The store file is removed first so each run starts with only the accounts made below.
    const QString storeFile = QDir(storeDir).filePath(QStringLiteral("chat.db"));
    QFile::remove(storeFile);
    {
        Store store;
        store.Open(storeFile);
        // The talkers log in cheaply, except before a storm: a hash worker
        // keeps the memory of the cost it last hashed, and a running
        // server's workers have hashed its one real cost already. After
        // cheap logins every worker's first real check would map its memory
        // afresh (about 50 ms each), which no running server pays.
        const HashCost talkers = s.stormLogins > 0 ? DefaultHashCost() : TestHashCost();
        const bool made = AddAccounts(store, QString::fromLatin1(kPassword),
                                      {{QStringLiteral("p"), s.players, talkers},
                                       {QStringLiteral("s"), s.stormLogins, DefaultHashCost()}},
                                      &fig.failure);
        store.Close();
        if (!made) return fig;
    }

    const QString log = QDir(storeDir).filePath(QStringLiteral("chat.log"));
    ServerProgramOptions program;
    program.storeFile = storeFile;
    program.loginDeadlineSeconds = 600;
    // At least stormLogins, since a whole storm may come from one source address.
    program.unauthenticatedPerAddress = qMax(1000, s.stormLogins);
    program.hashThreads = s.hashThreads;
    ServerProcess srv;
    if (!srv.Start(s.serverProgram, program, log, &fig.failure))
        return fig;
    const quint16 port = srv.Port();
    static const QRegularExpression hashing(QStringLiteral("hashing on (\\d+) threads"));
    // The captured thread count; 0 means the log line never appeared in time.
    fig.hashThreads = srv.WaitForLog(hashing, 20000).toInt();
    if (fig.hashThreads == 0) {
        fig.failure = QStringLiteral("the server did not say how many threads hash");
        srv.Stop();
        return fig;
    }

    int address = 2;  // 127.0.0.2 on
    auto startKids = [&](const char* prefix, int total, int per, bool storm) {
        std::vector<std::unique_ptr<Child>> kids;
        for (int first = 0; first < total; first += per) {
            const int count = qMin(per, total - first);
            const QString source = QStringLiteral("127.0.0.%1").arg(address++);
            auto k = std::make_unique<Child>(QStringLiteral("client %1").arg(source));
            const QStringList args = {QStringLiteral("--chat-client"), QStringLiteral("--port"), QString::number(port),
                                      QStringLiteral("--source"), source,
                                      QStringLiteral("--key"), QStringLiteral("Rk7qZ"),
                                      QStringLiteral("--prefix"), QLatin1String(prefix),
                                      QStringLiteral("--first"), QString::number(first),
                                      QStringLiteral("--count"), QString::number(count),
                                      QStringLiteral("--room-size"), QString::number(s.roomSize),
                                      QStringLiteral("--line-ms"), QString::number(s.lineEveryMs),
                                      QStringLiteral("--list-every"), QString::number(s.listEvery),
                                      QStringLiteral("--drain-ms"), QString::number(s.drainMs),
                                      QStringLiteral("--mode"), storm ? QStringLiteral("storm") : QStringLiteral("talk")};
            k->Start(s.clientProgram, args, log);
            kids.push_back(std::move(k));
        }
        return kids;
    };

    // A multiple of roomSize, so no room spans processes: roomSize 20 with 250 per process gives
    // 240, and with 10 gives 20.
    const int per = qMax(s.roomSize, (s.playersPerProcess / s.roomSize) * s.roomSize);
    auto talkers = startKids("p", s.players, per, false);
    fig.clientProcesses = static_cast<int>(talkers.size());
    constexpr int kSetupMs = 300000;
    std::vector<QString> said;
    if (!AllSay(talkers, QStringLiteral("READY"), &said, kSetupMs, &fig.failure)) {
        srv.Stop();
        return fig;
    }
    std::vector<std::unique_ptr<Child>> stormers;
    if (s.stormLogins > 0) {
        stormers = startKids("s", s.stormLogins, s.stormPerProcess, true);
        if (!AllSay(stormers, QStringLiteral("WAITING"), nullptr, 30000, &fig.failure)) {
            srv.Stop();
            return fig;
        }
    }

    // Half a second ahead, so every child has its TALK line before the moment.
    const qint64 talkStartUs = MonoUs() + 500000;
    const qint64 stormStartUs = talkStartUs + static_cast<qint64>(s.stormDelayMs) * 1000;
    for (auto& k : talkers) k->Tell(QStringLiteral("TALK %1 %2").arg(talkStartUs).arg(s.talkMs).toLatin1());
    for (auto& k : stormers) k->Tell(QStringLiteral("STORM %1").arg(stormStartUs).toLatin1());
    // The CPU snapshot is taken at talk start, so it doesn't include setup.
    Pump([&] { return MonoUs() >= talkStartUs; }, 2000);
    const std::map<qint64, qint64> cpuBefore = CpuMsOfTree(srv.Pid());
    const qint64 wallBefore = MonoUs();
    if (!AllSay(talkers, QStringLiteral("TALKED"), nullptr, s.talkMs + 60000, &fig.failure)) {
        srv.Stop();
        return fig;
    }
    qint64 cpuUsed = 0;
    // A worker started meanwhile used all of its time in the talk.
    for (const auto& [pid, ms] : CpuMsOfTree(srv.Pid()))
        cpuUsed += ms - (cpuBefore.count(pid) ? cpuBefore.at(pid) : 0);
    const qint64 wallAfter = MonoUs();
    // Percent of one core: 1500 ms of CPU over 3,000,000 µs of wall time gives 100 × 1500 × 1000 /
    // 3,000,000 = 50%.
    fig.serverCpuPercent = wallAfter > wallBefore
                               ? 100.0 * static_cast<double>(cpuUsed) * 1000.0 /
                                     static_cast<double>(wallAfter - wallBefore)
                               : 0;
    // Without a storm, the window stays empty at the start time.
    qint64 stormEndUs = stormStartUs;
    if (!stormers.empty()) {
        std::vector<QString> storms;
        if (!AllSay(stormers, QStringLiteral("STORMED"), &storms, 300000, &fig.failure)) {
            srv.Stop();
            return fig;
        }
        std::vector<qint64> answers;
        for (const QString& l : storms) {
            fig.stormAnswered += static_cast<int>(Value(l, "ok"));
            fig.stormRefused += static_cast<int>(Value(l, "refused"));
            fig.stormSlowestMs = qMax(fig.stormSlowestMs, static_cast<double>(Value(l, "slowestus")) / 1000.0);
            stormEndUs = qMax(stormEndUs, Value(l, "endus"));
            const QString each = l.section(QStringLiteral("answersus "), 1);
            for (const QString& u : each.split(QLatin1Char(','), Qt::SkipEmptyParts)) answers.push_back(u.toLongLong());
        }
        std::sort(answers.begin(), answers.end());
        // The median over every storm login from every process.
        if (!answers.empty()) fig.stormMedianMs = static_cast<double>(answers[answers.size() / 2]) / 1000.0;
        fig.stormWindowMs = static_cast<double>(stormEndUs - stormStartUs) / 1000.0;
    }
    if (!AllSay(talkers, QStringLiteral("DRAINED"), nullptr, s.drainMs + 60000, &fig.failure)) {
        srv.Stop();
        return fig;
    }
    // The histogram window is the storm, from its start to its last answer.
    for (auto& k : talkers) k->Tell(QStringLiteral("REPORT %1 %2").arg(stormStartUs).arg(stormEndUs).toLatin1());
    std::vector<QString> results, all, window;
    if (!AllSay(talkers, QStringLiteral("RESULT"), &results, 60000, &fig.failure) ||
        !AllSay(talkers, QStringLiteral("HISTALL"), &all, 60000, &fig.failure) ||
        !AllSay(talkers, QStringLiteral("HISTWINDOW"), &window, 60000, &fig.failure)) {
        srv.Stop();
        return fig;
    }
    for (const QString& r : results) {
        fig.loggedIn += static_cast<int>(Value(r, "logged"));
        fig.inRoom += static_cast<int>(Value(r, "inroom"));
        fig.dropped += static_cast<int>(Value(r, "closed"));
        fig.linesSent += Value(r, "sent");
        fig.deliveriesExpected += Value(r, "expected");
        fig.deliveriesReceived += Value(r, "received");
        fig.duplicates += Value(r, "dup");
        fig.listRequests += Value(r, "lists");
        fig.listReplies += Value(r, "listreplies");
    }
    // Duplicates are not in the received count, so they don't hide losses.
    fig.lost = fig.deliveriesExpected - fig.deliveriesReceived;
    for (const QString& h : all) fig.latency.Merge(LatencyHistogram::Decode(h.section(QLatin1Char(' '), 1)));
    for (const QString& h : window) fig.stormLatency.Merge(LatencyHistogram::Decode(h.section(QLatin1Char(' '), 1)));
    fig.serverPeakRssKb = PeakRssKb(srv.Pid());
    // Each server child counts as a hash worker, and their peak memory adds up.
    for (qint64 child : ChildPids(srv.Pid())) {
        ++fig.hashWorkers;
        fig.hashWorkersPeakRssKb += PeakRssKb(child);
    }
    for (auto& k : talkers) k->Stop();
    for (auto& k : stormers) k->Stop();
    srv.Stop();
    return fig;
}

}  // namespace server
