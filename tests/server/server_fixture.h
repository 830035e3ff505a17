#pragma once
// A server on a loopback port with a store in a temporary folder, and test
// peers that speak the wire format as the game does.
#include "protocol/wire.h"
#include "server/onlineserver.h"
#include "server/store.h"
#include "server/timersource.h"
#include "support/hang_limit.h"

#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <optional>
#include <sys/socket.h>

namespace srvtest {

// Pumps the event loop until pred() holds or ms pass; gives pred().
bool WaitFor(const std::function<bool()>& pred, int ms = kHangLimitMs);

// The server program the build made, which hash workers are started from.
inline const QString kServerProgram = QStringLiteral(BM_BINARY_DIR "/brindlemoor-server");
// A password beyond ASCII: its bytes must be the same on both sides.
inline const QString kWidePassword = QStringLiteral("s\u00e9cr\u00eat-1");
// The password library made ready once for the whole test program.
bool PasswordsReady();

struct ServerFixture {
    // tune changes the test server's options before it starts. A store file
    // given is copied in first, and the server starts on it, its clock from
    // `start` when given.
    explicit ServerFixture(const std::function<void(server::ServerOptions&)>& tune = {}, const QString& storeFrom = {},
                           const QDateTime& start = {});
    ~ServerFixture();
    QString StorePath() const { return dir.filePath(QStringLiteral("server.db")); }
    quint16 Port() const { return server->Port(); }
    // Makes an account through request 2 on a connection of its own.
    void CreateUser(const QString& name, const QString& password = QStringLiteral("secret1"), bool isPublic = true);

    QTemporaryDir dir;
    server::Store store;
    QStringList opened;  // what the store said as it opened
    // The server's login deadlines run on this clock, which only the test
    // moves: no deadline falls due because the machine is slow.
    std::shared_ptr<server::SteppedTimers> clock;
    QStringList log;
    std::unique_ptr<server::OnlineServer> server;
};

// Sets a socket's kernel buffer (SO_SNDBUF or SO_RCVBUF) to about this size.
void ShrinkKernelBuffer(qintptr socket, int option, int bytes);

class Peer {
public:
    explicit Peer(quint16 port);
    // With the kernel's receive buffer this small from the connection's
    // start, so that the window it offers never grows past it.
    Peer(quint16 port, int receiveBuffer);
    bool Connected() const { return sock_.state() == QAbstractSocket::ConnectedState; }
    bool WaitClosed(int ms = kHangLimitMs);
    // Ends the connection from this side at once, as a game killed would.
    void Close() { sock_.abort(); }

    void Send(int code, const QStringList& fields = {});
    void SendRaw(const QByteArray& bytes) { sock_.write(bytes); sock_.flush(); }
    QByteArray Scrambled(int code, const QStringList& fields) const;

    // The next message with this code (others are kept for later); nothing
    // when none comes within ms or the connection closes without it.
    std::optional<wire::Fields> Wait(int code, int ms = kHangLimitMs);
    // The next message with this code among those already received; never
    // waits.
    std::optional<wire::Fields> Take(int code);
    // Waits, without running the event loop, until the other end's kernel
    // holds all that was written: a server in this thread finds it there
    // when it next looks.
    bool Delivered();
    // True when no message at all arrives within ms: a wait for what must
    // not come, which a slow machine can only make pass.
    bool Silent(int ms = 200);
    // Request 1; on "#S" the session key is put in force both ways.
    std::optional<wire::Fields> Login(const QString& name, const QString& password = QStringLiteral("secret1"),
                                      qint64 onlineId = 0, const QString& character = QStringLiteral("Hero"));
    const QByteArray& Key() const { return key_; }
    void UseKey(QByteArray key) {
        key_ = std::move(key);
        rx_.SetKey(key_);
    }
    const std::deque<QByteArray>& Others() const { return others_; }
    // From now on nothing more is read: the peer's windows fill up.
    void StopReading() {
        QObject::disconnect(reading_);
        sock_.setReadBufferSize(1);
    }
    // Reads again, what waited first.
    void ResumeReading();
    // While reading is stopped: takes exactly this many bytes more, once
    // they have come; false when they do not.
    bool ReadSome(qint64 bytes);
    // The kernel holds about this much for the peer to read, and no more.
    void ShrinkReceiveWindow(int bytes) { ShrinkKernelBuffer(sock_.socketDescriptor(), SO_RCVBUF, bytes); }

private:
    void StartReading();
    std::optional<QByteArray> NextMessage(int ms);

    QTcpSocket sock_;
    wire::Receiver rx_;
    QByteArray key_ = "Rk7qZ";
    std::deque<QByteArray> others_;
    QMetaObject::Connection reading_;
};

// An account made straight in the store, its hash a stand-in; its id.
qint64 StoreUser(server::Store& store, const QString& name);

// The fields of an upload record after its code: field n (from 2) holds
// 100 + n where it is a number, so where a value went can be told, but for
// the highest dungeon (7), the race (4) and the sex (1), which have few,
// and the values the game keeps small, which hold small values of their own.
QStringList UploadRecord(qint64 onlineId, const QString& name, int level = 5, qint64 exp = 1000, bool hardcore = false,
                         int items = 2, int spells = 1);

// The largest record the character check takes: a troll at its strongest
// carrying all it may, knowing the most spells, with the widest numbers and
// the longest name and description.
QStringList LargestRecord(qint64 onlineId = 0);
// The bytes of reply 38 that hands out this upload record (from the online
// id on).
qint64 RetrievalBytes(const QStringList& record);

}  // namespace srvtest
