/*
 * Runs the server program as a child process, with its standard output and standard error in one
 * log file, and learns its port by reading that log. Start has to come first: it sets the log path
 * that WaitForLog reads and the port that Port returns. Pump does every wait, and Stop first asks
 * the process to end, then kills it.
 */
#include "server/serverprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace server {

bool Pump(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer lookAgain;
    // Each timeout is an event, so the sleep in processEvents ends at least every 5 ms and done()
    // is looked at again.
    lookAgain.start(5);
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool ServerProcess::Start(const QString& program, const QStringList& args, const QString& logFile, QString* why) {
    logFile_ = logFile;
    proc_.setProgram(program);
    proc_.setArguments(args);
    proc_.setStandardOutputFile(logFile);
    // Append keeps standard error from cutting short the file that standard output has just
    // opened.
    proc_.setStandardErrorFile(logFile, QIODevice::Append);
    proc_.start();
    if (!proc_.waitForStarted(10000)) {
        *why = QStringLiteral("cannot start %1: %2").arg(program, proc_.errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("Listening on \\S+ port (\\d+)"));
    // When nothing matches, toUInt of the empty text gives 0, and that is how a failed start
    // shows.
    port_ = static_cast<quint16>(WaitForLog(listening, 20000).toUInt());
    if (port_ == 0) {
        *why = QStringLiteral("the server program did not start listening");
        Stop();
        return false;
    }
    return true;
}

QString ServerProcess::WaitForLog(const QRegularExpression& pattern, int ms) {
    QFile log(logFile_);
    QString found;
    Pump([&] {
        // A process that has ended stops the wait at once, with found still empty.
        if (proc_.state() != QProcess::Running) return true;
        if (!log.isOpen() && !log.open(QIODevice::ReadOnly)) return false;
        // The whole log is read again on each look, so a line the program writes in several pieces
        // still matches.
        log.seek(0);
        const auto m = pattern.match(QString::fromLocal8Bit(log.readAll()));
        if (m.hasMatch()) found = m.captured(1);
        return !found.isEmpty();
    }, ms);
    return found;
}

void ServerProcess::Stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    // The program gets 10 seconds to end after terminate; after that it is killed and given 5
    // seconds more.
    if (!proc_.waitForFinished(10000)) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

}  // namespace server
