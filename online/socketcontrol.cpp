/*
 * Adapts one QTcpSocket to ISocketControl by forwarding its connected, readyRead, disconnected and
 * error signals to the callbacks, each of which may be unset. The closing_ flag marks closes
 * started on this side, so Close and the destructor raise neither OnClose nor OnError.
 */
#include "online/socketcontrol.h"

#include <QTcpSocket>

QtSocketControl::QtSocketControl() : socket_(new QTcpSocket) {
    QObject::connect(socket_, &QTcpSocket::connected, [this] {
        if (OnConnect) OnConnect();
    });
    QObject::connect(socket_, &QTcpSocket::readyRead, [this] {
        if (OnDataArrival) OnDataArrival();
    });
    // The socket reports its own close too; only the peer's counts here.
    QObject::connect(socket_, &QTcpSocket::disconnected, [this] {
        if (!closing_ && OnClose) OnClose();
    });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError e) {
        // RemoteHostClosedError is left to the disconnected handler, so a peer's close is reported
        // once, as OnClose.
        if (closing_ || e == QAbstractSocket::RemoteHostClosedError) return;
        if (OnError) OnError();
    });
}

QtSocketControl::~QtSocketControl() {
    closing_ = true;
    socket_->abort();
    delete socket_;
}

int QtSocketControl::State() const {
    // States without a client constant still get their own numbers; anything else reads as 9.
    switch (socket_->state()) {
    case QAbstractSocket::UnconnectedState: return kClosed;
    case QAbstractSocket::HostLookupState: return 4;
    case QAbstractSocket::ConnectingState: return kConnecting;
    case QAbstractSocket::ConnectedState: return kConnected;
    case QAbstractSocket::BoundState: return 1;
    case QAbstractSocket::ListeningState: return 2;
    case QAbstractSocket::ClosingState: return 8;
    }
    return 9;
}

void QtSocketControl::Connect(const QString& host, uint16_t port) {
    closing_ = false;
    socket_->connectToHost(host, port);
}

void QtSocketControl::SendData(const QByteArray& data) {
    socket_->write(data);
    socket_->flush();
}

QByteArray QtSocketControl::GetData() { return socket_->readAll(); }
bool QtSocketControl::HasData() const { return socket_->bytesAvailable() > 0; }

void QtSocketControl::Close() {
    // abort drops the link at once and can emit disconnected before it returns, which the raised
    // flag silences. Clearing the flag afterwards lets a later close by the peer count again.
    closing_ = true;
    socket_->abort();
    closing_ = false;
}
