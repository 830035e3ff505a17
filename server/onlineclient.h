#pragma once
// One connection of the online server, as each of its request handlers
// (accounts, characters, chat, the trading post, transfers) sees it.
#include "server/onlineserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <optional>

namespace server {

struct OnlineServer::Client {
    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    QString peer;
    QString address;             // the peer's address, as its place is counted
    bool unauthenticated = false;  // silent: holds a place of its address
    bool deadlinePassed = false;   // while its login was being checked or read
    wire::Receiver rx;
    bool heardWhole = false;  // a whole message came: its key reads
    QByteArray sendKey;
    bool busy = false;     // a password job runs for this connection
    bool closing = false;
    // Logged in: the user, the character named at login, the session key in
    // force both ways. Until the first request under that key arrives, the
    // peer may still read with the default key, so nothing unasked is sent.
    qint64 userId = 0;
    QString userName;
    QString characterName;
    bool awaitingFirst = false;
    QList<QByteArray> deferred;
    qint64 deferredBytes = 0;
    int failedLogins = 0;
    qint64 roomId = 0;
    // The hand-out of request 38 whose reply is on its way (its place in
    // OnlineServer::plainReplies_); 0 when none.
    qint64 plainHandOut = 0;
    // The last hand-out request 40 gave this connection: a repeat for the
    // same transfer gets it again.
    struct KeptHandOut {
        qint64 number = 0;
        qint64 handOut = 0;
    };
    std::optional<KeptHandOut> kept;
    // Scrambled output of this turn, not yet handed on; its room is kept.
    QByteArray output;
    bool outputDue = false;
};

// The wire's forms of a flag and a number.
inline QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
inline QString Num(qint64 v) { return QString::number(v); }

}  // namespace server
