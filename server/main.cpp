// brindlemoor-server: the online service of the game. One command starts it
// with working defaults; see --help and server/README.md.
#include "server/choices.h"
#include "server/hashworker.h"
#include "server/onlineserver.h"
#include "server/passwords.h"
#include "server/store.h"
#include "model/bmerror.h"
#include "datastore/faultpoint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A self-pipe for signals: the handler writes a byte to end 1, and a notifier on end 0 turns it
// into an event-loop callback. Both ends are -1 until the pair is made.
int g_signalPipe[2] = {-1, -1};

// write(2) is among the calls POSIX allows in a signal handler. Its result is ignored because a
// handler has no way to act on a failed write.
void OnSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &b, 1);
}

// Flushing after each line makes the output appear at once even when stdout is a pipe or a file.
void Print(const QString& s) {
    std::fprintf(stdout, "%s\n", s.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Accepts exactly five characters from '!' to '~' other than '|'. "ab|de" fails, and so does "ab
// de", because a space is below 0x21.
bool ValidKey(const QString& k) {
    if (k.size() != 5) return false;
    for (QChar c : k)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == QLatin1Char('|')) return false;
    return true;
}
}  // namespace

// Bad options return 2. A library, store, pipe or listen failure returns 1. Otherwise the result
// is the event loop's exit code.
int main(int argc, char** argv) {
    // A password-hash worker of a running server: nothing else starts (no
    // event loop, store or sockets); it answers on its standard input and
    // output until the server closes them.
    if (argc == 2 && std::strcmp(argv[1], "--hash-worker") == 0) {
        // Nothing the server inherited from its own parent stays open here.
        close_range(3, ~0u, 0);
        // Requests come in on descriptor 0 and answers go out on descriptor 1.
        return server::RunHashWorker(0, 1);
    }
    // Qt's own poll-based event loop: the GLib one looks every socket
    // notifier up in a list whenever a socket starts or stops waiting to
    // write, a cost that grows with the connections.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // QT_NO_GLIB has to be set before this object exists, because Qt picks its event dispatcher
    // when the application object is made.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindlemoor-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Brindlemoor online service.\n\n") + choices::Describe());
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port to listen on (default %1; 0 picks a free one).")
                                      .arg(choices::kDefaultPort),
                                  QStringLiteral("port"), QString::number(choices::kDefaultPort));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (default: every address)."),
                                    QStringLiteral("address"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Store file, made when missing (default: %1 beside the program).")
                                                              .arg(QLatin1String(choices::kDefaultDataFile)),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("default-key"),
                                 QStringLiteral("Scrambling key before login: five printable characters, no \"|\"; "
                                                "must equal the game's setting (obfuscation, not encryption)."),
                                 QStringLiteral("key"), QLatin1String(choices::kDefaultKey));
    const QCommandLineOption deadline(QStringLiteral("login-deadline"),
                                      QStringLiteral("Seconds a connection may stay without logging in before it is "
                                                     "closed (default %1).")
                                          .arg(choices::kLoginDeadlineSeconds),
                                      QStringLiteral("seconds"), QString::number(choices::kLoginDeadlineSeconds));
    const QCommandLineOption perAddress(QStringLiteral("max-unauthenticated"),
                                        QStringLiteral("Silent connections (not logged in, no login being checked) that "
                                                       "one address may hold at once; a further one closes the "
                                                       "oldest (default %1).")
                                            .arg(choices::kUnauthenticatedPerAddress),
                                        QStringLiteral("n"), QString::number(choices::kUnauthenticatedPerAddress));
    const QCommandLineOption hashThreads(QStringLiteral("hash-threads"),
                                         QStringLiteral("Threads that check and make password hashes (default: every "
                                                        "core but one and at least one, %1 here).")
                                             .arg(server::DefaultHashThreads()),
                                         QStringLiteral("n"), QString::number(server::DefaultHashThreads()));
    const QCommandLineOption inThreads(QStringLiteral("hash-in-threads"),
                                       QStringLiteral("Hash in the hashing threads themselves instead of one worker "
                                                      "process for each (slower with more than one thread)."));
    // For the crash tests: the process ends on the spot, as a kill would end
    // it, when it reaches this named point inside a change of its store.
    QCommandLineOption crashAt(QStringLiteral("crash-at"), QStringLiteral("Ends the process at a named point."),
                               QStringLiteral("point"));
    crashAt.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({port, listen, data, key, deadline, perAddress, hashThreads, inThreads, crashAt});
    // Handles --help itself and ends the process on an unknown option.
    parser.process(app);

    // Whole numbers in a range, or the server does not start.
    auto whole = [&parser](const QCommandLineOption& o, int low, int high, int* out) {
        bool ok = false;
        const int v = parser.value(o).toInt(&ok);
        if (!ok || v < low || v > high) {
            Print(QStringLiteral("--%1 takes a whole number from %2 to %3, not %4")
                      .arg(o.names().first())
                      .arg(low)
                      .arg(high)
                      .arg(parser.value(o)));
            return false;
        }
        *out = v;
        return true;
    };
    int deadlineSeconds = 0, perAddressValue = 0, hashThreadsValue = 0;
    // The first bad option is reported and the rest are not checked.
    if (!whole(deadline, 1, 86400, &deadlineSeconds) || !whole(perAddress, 1, 100000, &perAddressValue) ||
        !whole(hashThreads, 1, 1024, &hashThreadsValue))
        return 2;

    bool portOk = false;
    // toUInt rejects negative numbers and text; 0 passes and lets the system choose a port.
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535) {
        Print(QStringLiteral("Not a port: %1").arg(parser.value(port)));
        return 2;
    }
    QHostAddress address = QHostAddress::Any;
    // Only a given --listen replaces Any, and an address that cannot be parsed stops the start.
    if (parser.isSet(listen) && !address.setAddress(parser.value(listen))) {
        Print(QStringLiteral("Not an address: %1").arg(parser.value(listen)));
        return 2;
    }
    const QString keyValue = parser.value(key);
    if (!ValidKey(keyValue)) {
        Print(QStringLiteral("The default key must be five printable characters without \"|\"."));
        return 2;
    }
    // Without --data, the store file sits beside the program, not in the working directory.
    const QString dataFile = parser.isSet(data)
                                 ? parser.value(data)
                                 : QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(choices::kDefaultDataFile));

    if (!server::InitPasswords()) {
        Print(QStringLiteral("The password library cannot start."));
        return 1;
    }
    server::Store store;
    try {
        // Open returns lines to print, and a BMError from it ends the start with code 1.
        for (const QString& line : store.Open(dataFile)) Print(line);
    } catch (const BMError& e) {
        Print(QStringLiteral("Cannot open the store %1: %2").arg(dataFile, e.Description()));
        return 1;
    }

    // Close-on-exec: hash workers must not hold it.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        Print(QStringLiteral("Cannot set up signal handling."));
        return 1;
    }
    // Fires when the signal handler's byte arrives, on the event loop's thread.
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART, system calls interrupted by these signals resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a closed socket then gives an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (parser.isSet(crashAt)) {
        const std::string point = parser.value(crashAt).toStdString();
        // _exit(7) skips destructors and stdio flushes, so the store is left as a kill at that
        // point would leave it.
        SetFaultHook([point](const char* at) {
            if (point == at) _exit(7);
        });
    }

    server::ServerOptions options;
    options.defaultKey = keyValue.toLatin1();
    options.loginDeadlineMs = deadlineSeconds * 1000;
    options.unauthenticatedPerAddress = perAddressValue;
    options.hashThreads = hashThreadsValue;
    // Without --hash-in-threads, workers are started from this same program; otherwise the program
    // stays empty and every hash runs in the hashing threads.
    if (!parser.isSet(inThreads)) options.hashWorkerProgram = QCoreApplication::applicationFilePath();
    int rc = 0;
    {
        // The server lives inside this block, so it is destroyed before store.Close runs.
        server::OnlineServer srv(store, options);
        QString error;
        if (!srv.Listen(address, static_cast<quint16>(portValue), &error)) {
            Print(QStringLiteral("Cannot listen on %1 port %2: %3").arg(address.toString()).arg(portValue).arg(error));
            // Returning here destroys the server before the store, which was declared earlier.
            return 1;
        }
        const QString where = address == QHostAddress::Any ? QStringLiteral("every-address") : address.toString();
        Print(QStringLiteral("Listening on %1 port %2, store %3").arg(where).arg(srv.Port()).arg(dataFile));
        Print(QStringLiteral("Password hashing on %1 threads, %2; login within %3 s; at most %4 silent connections "
                             "per address")
                  .arg(srv.HashThreads())
                  .arg(srv.Hashers().UsesWorkers() ? QStringLiteral("a worker process for each")
                                                   : QStringLiteral("in the server's process"))
                  .arg(deadlineSeconds)
                  .arg(perAddressValue));
        // A stop first settles what it can of the plain retrievals on their
        // way; a second signal meanwhile ends it at once.
        bool stopping = false;
        // The first signal prints and asks the server to stop, quitting the loop once it has; a
        // second signal while stopping quits at once.
        QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
            char b;
            // Reads the byte so that the notifier does not fire again for the same signal.
            [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &b, 1);
            if (std::exchange(stopping, true)) return app.quit();
            Print(QStringLiteral("Stopping."));
            srv.Stop([&app] { app.quit(); });
        });
        rc = app.exec();
        // Runs whether the loop ended through Stop or through a second signal.
        srv.Shutdown();
    }
    store.Close();
    Print(QStringLiteral("Stopped."));
    // Both ends are closed only after the server and the store are done.
    close(g_signalPipe[0]);
    close(g_signalPipe[1]);
    return rc;
}
