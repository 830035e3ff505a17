#pragma once
// A stand-in server on a loopback port that takes the connection, reads
// what comes and answers only the requests it was given answers for: every
// other request it leaves unanswered, as a server that hangs would. The
// login's answer gives the connection key as the session key, so what
// comes stays readable under one key.
#include "online/onlinesettings.h"
#include "protocol/wire.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <vector>

class SilentServer {
public:
    // The answer to each request of a code (its fields after the code).
    std::map<int, QStringList> answers;
    // The code of every request read, in order.
    std::vector<int> received;

    bool Listen() {
        key_ = wire::ToWire(onlinesettings::DefaultKey());
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = listener_.nextPendingConnection()) {
                rx_.Reset();
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { Read(s); });
            }
        });
        return listener_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 Port() const { return listener_.serverPort(); }
    // Answers the login with success.
    void AnswerLogin() {
        answers[1] = {QStringLiteral("#S"), QString::fromLatin1(key_), QStringLiteral("x"), QStringLiteral("hi"),
                      QStringLiteral("1"), QStringLiteral("#none")};
    }
    bool Got(int code) const {
        for (int c : received)
            if (c == code) return true;
        return false;
    }

private:
    void Read(QTcpSocket* s) {
        rx_.Feed(s->readAll());
        for (;;) {
            rx_.SetKey(key_);
            const auto item = rx_.Next();
            if (!item) break;
            const wire::Fields f(item->text);
            received.push_back(f.Code());
            const auto it = answers.find(f.Code());
            if (it == answers.end()) continue;
            s->write(wire::Scramble(key_, *wire::Frame(f.Code(), it->second)));
            s->flush();
        }
    }

    QTcpServer listener_;
    wire::Receiver rx_;
    QByteArray key_;
};
