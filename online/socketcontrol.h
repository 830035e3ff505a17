#pragma once
// The one connection of the online client, as the client sees it: a state
// number, connect, send, read everything waiting, close, and three events.
// The window owns a real socket; tests drive a fake.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class ISocketControl {
public:
    // State numbers as the client reads them.
    static constexpr int kClosed = 0;
    static constexpr int kConnecting = 6;
    static constexpr int kConnected = 7;

    virtual ~ISocketControl() = default;
    virtual int State() const = 0;
    virtual void Connect(const QString& host, uint16_t port) = 0;
    virtual void SendData(const QByteArray& data) = 0;
    // Everything received and not read yet.
    virtual QByteArray GetData() = 0;
    virtual bool HasData() const = 0;
    // Closing from this side never raises OnClose.
    virtual void Close() = 0;

    std::function<void()> OnConnect;      // the connection is up
    std::function<void()> OnDataArrival;  // data is waiting
    std::function<void()> OnClose;        // the peer closed the connection
    std::function<void()> OnError;        // connecting failed, or the link broke
};

class QTcpSocket;

// The real socket.
class QtSocketControl : public ISocketControl {
public:
    QtSocketControl();
    ~QtSocketControl() override;
    int State() const override;
    void Connect(const QString& host, uint16_t port) override;
    void SendData(const QByteArray& data) override;
    QByteArray GetData() override;
    bool HasData() const override;
    void Close() override;

private:
    QTcpSocket* socket_;
    bool closing_ = false;
};
