/*
 * Provides the server test harness. ServerFixture starts an OnlineServer on a free loopback port
 * over a store in its temporary folder, with a stepped clock and a log the test reads. Peer plays
 * a game client: it frames and scrambles requests with its current key and feeds every received
 * byte into a wire::Receiver. Wait and Take pick replies by code and queue the rest, so the order
 * of asking need not match the order of arrival. Login switches both directions to the session
 * key, and the reading controls let a test fill the server's buffers on purpose.
 */
#include "server_fixture.h"

#include "model/gamerules.h"
#include "protocol/character.h"
#include "server/records.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <limits>
#include <utility>

namespace srvtest {

// Each round lets queued events such as socket reads and server work run for up to 10 ms, then
// sleeps briefly. pred is checked once more after the deadline, so a condition that became true
// during the last sleep still counts.
bool WaitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

bool PasswordsReady() {
    // The static runs InitPasswords only on the first call; each later call returns that first
    // result.
    static const bool ready = server::InitPasswords();
    return ready;
}

// The order matters. The store file is copied in and made writable before Open. tune runs after
// the defaults (test hash cost, log sink, stepped clock) are set, so it can override any of them.
// Port 0 at Listen lets the kernel pick a free port, which Port() reads back.
ServerFixture::ServerFixture(const std::function<void(server::ServerOptions&)>& tune, const QString& storeFrom,
                             const QDateTime& start)
    : clock(start.isValid() ? std::make_shared<server::SteppedTimers>(start) : std::make_shared<server::SteppedTimers>()) {
    EXPECT_TRUE(PasswordsReady());
    if (!storeFrom.isEmpty()) {
        EXPECT_TRUE(QFile::copy(storeFrom, StorePath()));
        // QFile::copy carries over the source's permissions, which may not let the store write.
        QFile::setPermissions(StorePath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    opened = store.Open(StorePath());
    server::ServerOptions o;
    o.hashCost = server::TestHashCost();
    // The lambda holds this, so the destructor ends the server before the fixture's members go.
    o.log = [this](const QString& line) { log << line; };
    o.timers = clock;
    if (tune) tune(o);
    server = std::make_unique<server::OnlineServer>(store, o);
    EXPECT_TRUE(server->Listen(QHostAddress::LocalHost, 0));
}

ServerFixture::~ServerFixture() {
    server.reset();
    store.Close();
}

// The reply's second field is "#S" on success. A failed ASSERT here returns only from this helper,
// not from the calling test.
void ServerFixture::CreateUser(const QString& name, const QString& password, bool isPublic) {
    Peer p(Port());
    p.Send(2, {name, password, QStringLiteral("Real ") + name, name + QStringLiteral("@example.org"), QStringLiteral("30"),
               isPublic ? QStringLiteral("True") : QStringLiteral("False"), QStringLiteral("Bio of ") + name,
               QStringLiteral("1.1.5")});
    const auto r = p.Wait(2);
    ASSERT_TRUE(r) << name.toStdString();
    ASSERT_EQ(r->Text(2), QStringLiteral("#S")) << name.toStdString();
}

Peer::Peer(quint16 port) {
    rx_.SetKey(key_);
    sock_.connectToHost(QHostAddress::LocalHost, port);
    sock_.waitForConnected(kHangLimitMs);
    StartReading();
}

// A raw socket lets SO_RCVBUF be set before connect, and QTcpSocket then adopts the connected
// descriptor.
Peer::Peer(quint16 port, int receiveBuffer) {
    rx_.SetKey(key_);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    EXPECT_TRUE(sock_.setSocketDescriptor(fd));
    StartReading();
}

void Peer::StartReading() {
    // The handle is kept so that StopReading can cut exactly this link.
    reading_ = QObject::connect(&sock_, &QTcpSocket::readyRead, [this] { rx_.Feed(sock_.readAll()); });
}

// A read-buffer size of 0 means no limit, so the socket again pulls all the kernel holds. Bytes
// buffered during the stop are fed at once, because no readyRead may come again for them.
void Peer::ResumeReading() {
    sock_.setReadBufferSize(0);
    StartReading();
    rx_.Feed(sock_.readAll());
}

// Each round waits for some bytes and reads at most the remainder. Example: asked for 100 with 60
// come, the next round allows only 40 more. It fails when the wait ends or the connection closes
// with nothing buffered, and it leaves the limit at 1 byte, as StopReading set it.
bool Peer::ReadSome(qint64 bytes) {
    qint64 got = 0;
    while (got < bytes) {
        // The socket fetches no more from the kernel than it may buffer.
        sock_.setReadBufferSize(sock_.bytesAvailable() + (bytes - got));
        if (!WaitFor([&] { return sock_.bytesAvailable() > 0 || sock_.state() != QAbstractSocket::ConnectedState; }) ||
            sock_.bytesAvailable() == 0)
            return false;
        const QByteArray b = sock_.read(bytes - got);
        got += b.size();
        rx_.Feed(b);
    }
    sock_.setReadBufferSize(1);
    return true;
}

void ShrinkKernelBuffer(qintptr socket, int option, int bytes) {
    ASSERT_EQ(setsockopt(static_cast<int>(socket), SOL_SOCKET, option, &bytes, sizeof bytes), 0);
}

bool Peer::WaitClosed(int ms) {
    return WaitFor([this] { return sock_.state() == QAbstractSocket::UnconnectedState; }, ms);
}

QByteArray Peer::Scrambled(int code, const QStringList& fields) const {
    const auto plain = wire::Frame(code, fields);
    EXPECT_TRUE(plain);
    // A field Frame refuses fails the test and sends an empty array, so that request never
    // arrives.
    return wire::Scramble(key_, plain.value_or(QByteArray()));
}

void Peer::Send(int code, const QStringList& fields) { SendRaw(Scrambled(code, fields)); }

// A finished message ends the wait, and while the socket stays connected the wait goes on. Once it
// is unconnected, leftover bytes are fed and one more message is tried, so a closed connection
// returns at once rather than using all of ms.
std::optional<QByteArray> Peer::NextMessage(int ms) {
    std::optional<QByteArray> got;
    WaitFor([&] {
        if (auto item = rx_.Next()) got = item->text;
        if (got || sock_.state() != QAbstractSocket::UnconnectedState) return got.has_value();
        // Closed: what it still holds is all that will come.
        rx_.Feed(sock_.readAll());
        if (auto item = rx_.Next()) got = item->text;
        return true;
    }, ms);
    return got;
}

// Finished messages are moved into the queue first, so the search covers them in arrival order;
// the first match is removed and the rest stay.
std::optional<wire::Fields> Peer::Take(int code) {
    while (auto item = rx_.Next()) others_.push_back(item->text);
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        wire::Fields f(*it);
        if (f.Code() == code) {
            others_.erase(it);
            return f;
        }
    }
    return std::nullopt;
}

bool Peer::Delivered() {
    QElapsedTimer t;
    t.start();
    int unacknowledged = 0;
    // On Linux, SIOCOUTQ gives the bytes in the send queue that the other end has not yet
    // acknowledged. The loop sleeps without running the event loop, so a server in this thread
    // does nothing meanwhile.
    while (ioctl(static_cast<int>(sock_.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0) {
        if (t.elapsed() > kHangLimitMs) return false;
        QThread::usleep(100);
    }
    return sock_.bytesToWrite() == 0;
}

// Messages queued earlier are searched first, so one that came while waiting for another code is
// not lost. After that, each new message matches or joins the queue, and each wait gets only the
// time left, keeping the whole call within ms.
std::optional<wire::Fields> Peer::Wait(int code, int ms) {
    for (auto it = others_.begin(); it != others_.end(); ++it) {
        wire::Fields f(*it);
        if (f.Code() == code) {
            others_.erase(it);
            return f;
        }
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        auto m = NextMessage(static_cast<int>(ms - t.elapsed()));
        if (!m) break;
        wire::Fields f(*m);
        if (f.Code() == code) return f;
        others_.push_back(*m);
    }
    return std::nullopt;
}

// A message already queued counts as not silent. One that arrives is queued, not dropped, so a
// later Wait still finds it.
bool Peer::Silent(int ms) {
    if (!others_.empty()) return false;
    auto m = NextMessage(ms);
    if (m) others_.push_back(*m);
    return !m;
}

std::optional<wire::Fields> Peer::Login(const QString& name, const QString& password, qint64 onlineId,
                                        const QString& character) {
    Send(1, {name, password, QStringLiteral("1.1.5"), QString::number(onlineId), character});
    auto r = Wait(1);
    if (r && r->Text(2) == QStringLiteral("#S")) {
        // The third reply field is the session key, taken as Latin-1 bytes. The receiver switches
        // at once, so later messages are read with it.
        key_ = r->Text(3).toLatin1();
        rx_.SetKey(key_);
    }
    return r;
}

qint64 StoreUser(server::Store& store, const QString& name) {
    server::UserRow u;
    u.name = name;
    u.hash = QStringLiteral("x");
    EXPECT_TRUE(store.CreateUser(u));
    // The returned id is whatever CreateUser left in u.id.
    return u.id;
}

// The list starts at field 2, so field n sits at index n - 2; the level, field 14, is at index 12.
// After field 43 come the item count and four numbers per item (1000+i, 2000+i, 3000+i, i), then
// the spell count and two numbers per spell.
QStringList UploadRecord(qint64 onlineId, const QString& name, int level, qint64 exp, bool hardcore, int items,
                         int spells) {
    QStringList f;
    f << QString::number(onlineId) << name << QStringLiteral("The description of ") + name;
    for (int n = 5; n <= 43; ++n) f << QString::number(100 + n);
    // What only a few values can be: the highest dungeon, race and sex.
    f[21 - 2] = QStringLiteral("7");
    f[35 - 2] = QStringLiteral("4");
    f[36 - 2] = QStringLiteral("1");
    // What the game keeps small, each a value no other field holds: the
    // attributes (within what a gnome reaches), the drunkenness (within ten
    // times level 3), the flee threshold, the mantras' maxima and the skills
    // (within a gnome's caps).
    const std::pair<int, int> small[] = {{5, 29},  {6, 33},  {7, 35},  {8, 15},  {9, 28},  {22, 22},
                                         {24, 24}, {26, 6},  {27, 11}, {28, 14}, {29, 8},  {30, 26},
                                         {37, 37}, {38, 38}, {39, 39}, {40, 40}, {41, 41}};
    for (const auto& [field, value] : small) f[field - 2] = QString::number(value);
    f[14 - 2] = QString::number(level);
    f[15 - 2] = QString::number(exp);
    f[43 - 2] = hardcore ? QStringLiteral("True") : QStringLiteral("False");
    f << QString::number(items);
    for (int i = 0; i < items; ++i)
        f << QString::number(1000 + i) << QString::number(2000 + i) << QString::number(3000 + i) << QString::number(i);
    f << QString::number(spells);
    for (int i = 0; i < spells; ++i) f << QString::number(4000 + i) << QString::number(5 + i);
    return f;
}

QStringList LargestRecord(qint64 onlineId) {
    constexpr int kTroll = 2;
    // The item count is the troll's top strength plus each allowance over it, plus one.
    const int items = rules::AttributeMax(kTroll, rules::kStrength) + rules::kCarryOverStrength +
                      rules::kStrengthBonusMax + wire::kOpenListingsMax + 1;
    QStringList f = UploadRecord(onlineId, QString(wire::kCharacterNameMax, QLatin1Char('W')), 5, 1000, false, 0, 0);
    f[2] = QString(254, QLatin1Char('d'));  // the description, as long as the game's editor lets it be
    f[5 - 2] = QString::number(rules::AttributeMax(kTroll, rules::kStrength));
    for (const int attribute : {6, 7, 8, 9}) f[attribute - 2] = QStringLiteral("1");
    f[35 - 2] = QString::number(kTroll);
    // Skills, mantras, drunkenness and the flee threshold at nothing: within
    // any race's caps.
    for (const int field : {22, 24, 26, 27, 28, 29, 30, 37, 38, 39, 40, 41}) f[field - 2] = QStringLiteral("0");
    f.removeLast();  // the spell count
    f.removeLast();  // the item count
    f << QString::number(items);
    // The minus sign makes the most negative 32-bit value the longest decimal text, 11 characters.
    // min + i keeps each spell id distinct at that same width.
    const QString widest = QString::number(std::numeric_limits<qint32>::min());
    for (int i = 0; i < items; ++i) f << widest << widest << widest << QString::number(wire::kInt16Min);
    f << QString::number(wire::kRecordSpellsMax);
    for (int i = 0; i < wire::kRecordSpellsMax; ++i)
        f << QString::number(std::numeric_limits<qint32>::min() + i) << QString::number(rules::kSpellSkillMax);
    return f;
}

qint64 RetrievalBytes(const QStringList& record) {
    // Frames reply 38 as "#S" followed by RetrievedRecord's fields, built from the record after
    // its online id with the id passed apart. A result of -1 means Frame refused a field.
    const auto plain =
        wire::Frame(38, QStringList{QStringLiteral("#S")} + server::RetrievedRecord(record.mid(1), record.at(0).toLongLong()));
    return plain ? plain->size() : -1;
}

}  // namespace srvtest
