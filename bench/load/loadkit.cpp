/*
 * Gives the load runs their shared steps. Pump turns this thread's event loop until a test holds
 * or time runs out, and both WaitForLog and the callers' waits go through it. AddAccounts hashes
 * the one password once for each run of groups with the same cost and writes every account inside
 * one transaction. ServerProcess starts the program on port 0 and learns its real port by polling
 * the log file for the "Listening on ... port N" line. A LoadUser reads and writes under the
 * default key until a "#S" login reply puts the session key in force both ways.
 */
#include "bench/load/loadkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <optional>

namespace server {

bool Pump(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer lookAgain;
    // Without this timer, WaitForMoreEvents could sleep with no event to wake it, so done() and
    // the deadline would go unchecked while only a file or the clock changes.
    lookAgain.start(5);
    while (!done()) {
        // The deadline is only checked between events, so a timeout can come up to one tick late.
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool AddAccounts(Store& store, const QString& password, const std::vector<AccountGroup>& groups, QString* why) {
    if (!InitPasswords()) {
        *why = QStringLiteral("no password library");
        return false;
    }
    Transaction t(store.Conn());
    QString hash;
    std::optional<HashCost> hashed;  // the cost of hash: groups of one cost share it
    for (const AccountGroup& g : groups) {
        if (g.count <= 0) continue;
        // Only the previous group's cost is compared: groups A, B, A at two costs hash three
        // times, while A, A, B hashes twice.
        if (!hashed || hashed->opsLimit != g.cost.opsLimit || hashed->memLimit != g.cost.memLimit) {
            hash = HashPassword(password, g.cost);
            hashed = g.cost;
        }
        if (hash.isEmpty()) {
            *why = QStringLiteral("no password hash");
            return false;
        }
        for (int i = 0; i < g.count; ++i) {
            UserRow u;
            u.name = g.prefix + QString::number(i);
            u.hash = hash;
            store.CreateUser(u);
        }
    }
    // Nothing reaches the store until here, so all the accounts appear at once.
    t.Commit();
    return true;
}

bool ServerProcess::Start(const QString& program, const ServerProgramOptions& options, const QString& logFile,
                          QString* why) {
    logFile_ = logFile;
    // Port 0 lets the system pick a free port; the real one comes only from the log line matched
    // below.
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("--data"), options.storeFile,
                        QStringLiteral("--login-deadline"), QString::number(options.loginDeadlineSeconds),
                        QStringLiteral("--max-unauthenticated"), QString::number(options.unauthenticatedPerAddress)};
    if (options.hashThreads > 0) args << QStringLiteral("--hash-threads") << QString::number(options.hashThreads);
    proc_.setProgram(program);
    proc_.setArguments(args);
    proc_.setStandardOutputFile(logFile);
    // Appending stderr to the same file keeps the program's errors next to its log lines, where
    // WaitForLog searches too.
    proc_.setStandardErrorFile(logFile, QIODevice::Append);
    proc_.start();
    if (!proc_.waitForStarted(10000)) {
        *why = QStringLiteral("cannot start %1: %2").arg(program, proc_.errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("Listening on \\S+ port (\\d+)"));
    // An empty capture converts to 0, and 0 is the only sign that no listening line appeared.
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
        // An ended process counts as done so that Pump stops waiting; found stays empty and the
        // caller sees a failure.
        if (proc_.state() != QProcess::Running) return true;
        if (!log.isOpen() && !log.open(QIODevice::ReadOnly)) return false;
        // The whole file is reread from the start on each poll, so a line written in pieces
        // matches once it is complete.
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
    // The program gets 10 s to end on its own after terminate before it is killed.
    if (!proc_.waitForFinished(10000)) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

void LoadUser::MakeSocket(const QByteArray& defaultKey) {
    key = defaultKey;
    rx.SetKey(key);
    socket = std::make_unique<QTcpSocket>();
}

void LoadUser::Send(int code, const QStringList& fields) {
    if (closed) return;
    // When Frame yields nothing, no bytes are written at all.
    if (const auto plain = wire::Frame(code, fields)) socket->write(wire::Scramble(key, *plain));
}

void LoadUser::SendLogin(const QString& name, const QString& password, const QString& character) {
    Send(1, {name, password, QStringLiteral("1.1.5"), QStringLiteral("0"), character});
}

void LoadUser::TakeLogin(const wire::Fields& reply) {
    // Any other reply leaves the default key and loggedIn false; the caller still counts the login
    // as answered.
    if (reply.Text(2) != QLatin1String("#S")) return;
    key = reply.Text(3).toLatin1();
    rx.SetKey(key);
    loggedIn = true;
}

}  // namespace server
