#pragma once
// What the load runs share: waiting on this thread's events, and the server
// program in a process of its own.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

namespace server {

// Runs this thread's events until done() holds; false when ms pass first.
// It sleeps while nothing happens (a load run's own process must not take a
// core from the server it measures), waking every few milliseconds to look
// again at what no event announces: a log file, a process's state, the time.
bool Pump(const std::function<bool()>& done, int ms);

// The server program in a process of its own, its log in a file.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // Starts it and waits until it says where it listens; false, with why,
    // when it cannot start or does not listen.
    bool Start(const QString& program, const QStringList& args, const QString& logFile, QString* why);
    // Waits until its log holds pattern and gives the first captured text;
    // empty when the log never holds it or the program ended.
    QString WaitForLog(const QRegularExpression& pattern, int ms);
    quint16 Port() const { return port_; }
    // Its process id; 0 when it does not run.
    qint64 Pid() const { return proc_.state() == QProcess::Running ? proc_.processId() : 0; }
    // Asks it to end, then ends it.
    void Stop();

private:
    QProcess proc_;
    QString logFile_;
    quint16 port_ = 0;
};

}  // namespace server
