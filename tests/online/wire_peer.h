#pragma once
// A second online user of the test's own (the program's client is one per
// process): a loopback socket speaking the wire format, which logs in and
// then sends requests and collects every message the server sends it.
#include "online/onlinesettings.h"
#include "protocol/wire.h"
#include "shell/appversion.h"
#include "support/hang_limit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <vector>

inline bool WaitUntil(const std::function<bool()>& done, int ms = kHangLimitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return done();
}

class WirePeer {
public:
    std::vector<wire::Fields> received;

    bool Connect(quint16 port) {
        key_ = wire::ToWire(onlinesettings::DefaultKey());
        rx_.SetKey(key_);
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { Read(); });
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket_.waitForConnected(kHangLimitMs);
    }
    void Send(int code, const QStringList& fields) {
        socket_.write(wire::Scramble(key_, *wire::Frame(code, fields)));
        socket_.flush();
    }
    // Logs in; true once the session key is in force.
    bool LogIn(const QString& user, const QString& password) {
        Send(1, {user, password, appversion::Text(), QStringLiteral("0"), QStringLiteral("Brom")});
        const wire::Fields* r = Await(1);
        if (!r || r->Text(2) != QLatin1String("#S")) return false;
        // The server holds unasked messages until the first request after
        // the login shows that the session key is in force.
        Send(15, {});
        return Await(15) != nullptr;
    }
    // The first message of a code not yet taken, waiting for it.
    const wire::Fields* Await(int code, int ms = kHangLimitMs) {
        const wire::Fields* found = nullptr;
        WaitUntil([&] {
            for (std::size_t i = taken_; i < received.size(); ++i)
                if (received[i].Code() == code) {
                    found = &received[i];
                    taken_ = i + 1;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }

private:
    void Read() {
        rx_.Feed(socket_.readAll());
        for (;;) {
            rx_.SetKey(key_);
            auto item = rx_.Next();
            if (!item) break;
            wire::Fields f(item->text);
            // The login reply switches both ways to the session key.
            if (f.Code() == 1 && f.Text(2) == QLatin1String("#S")) key_ = wire::ToWire(f.Text(3));
            received.push_back(f);
        }
    }
    QTcpSocket socket_;
    wire::Receiver rx_;
    QByteArray key_;
    std::size_t taken_ = 0;
};
