// A connection key that does not match the server's, against the real
// server program on a loopback port: the server cannot read the login and
// closes the connection, and the game says what to check in User Options.
#include "model/onlinestate.h"
#include "online/onlinesettings.h"
#include "online/uploadcore.h"
#include "window_fixture.h"
#include "wire_peer.h"

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUnanswered = QStringLiteral(
    "The server did not answer the login. The server address, port and connection key in User Options must match "
    "the server's.\nDisconnected.\n");

class WrongKeyTest : public OnlineWindowTest {
protected:
    void TearDown() override {
        if (frmUpload::Exists()) W()->close();
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(kHangLimitMs);
        }
        onlinesettings::SetServerAddress(QString());
        onlinesettings::SetServerPort(onlinesettings::DefaultPort);
        onlinesettings::SetDefaultKey(QString());
    }
    // The server program on a free loopback port; its port, 0 when it did not start.
    quint16 StartServer(const QString& deadline) {
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"),
                     {"--listen", "127.0.0.1", "--port", "0", "--data", dir.filePath(QStringLiteral("server.db")),
                      "--login-deadline", deadline, "--hash-in-threads"});
        if (!server.waitForStarted(kHangLimitMs)) return 0;
        static const QRegularExpression re(QStringLiteral("Listening on \\S+ port (\\d+)"));
        WaitUntil([&] {
            output += server.readAll();
            return re.match(QString::fromLocal8Bit(output)).hasMatch();
        });
        return static_cast<quint16>(re.match(QString::fromLocal8Bit(output)).captured(1).toUInt());
    }

    QTemporaryDir dir;
    QProcess server;
    QByteArray output;
};

TEST_F(WrongKeyTest, TheGameSaysTheServerDidNotAnswerTheLoginAndWhatMustMatch) {
    struct Case {
        const char* what;
        const char* key;  // the server's is "Rk7qZ"
    };
    const Case cases[] = {
        {"a key that differs at once", "Zz9Qp"},
        {"a key that differs further on", "Rk7qZx"},
        // One letter off, at each place of the key: alike in the letters
        // the login's first bytes meet, or not, each is read whole and
        // found out as soon as it has come.
        {"the first letter's case", "rk7qZ"},
        {"the second letter's case", "RK7qZ"},
        {"the third letter", "Rk8qZ"},
        {"the fourth letter's case", "Rk7QZ"},
        {"the fifth letter's case", "Rk7qz"},
        {"a neighbour key for the second letter", "Rl7qZ"},
    };
    // A deadline no test waits for: a close can only come from what the
    // server read.
    const quint16 port = StartServer(QStringLiteral("86400"));
    ASSERT_NE(port, 0);
    // Closed for what it read: no whole request, or one that ended by chance
    // and holds no login.
    const QByteArray closed = "closing (";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
        onlinesettings::SetServerPort(port);
        onlinesettings::SetDefaultKey(QString::fromLatin1(c.key));
        W()->show();
        LeftClick(C<QPushButton>(QStringLiteral("cmdLogin")));
        C<QLineEdit>(QStringLiteral("txtInfo(6)"))->setText(QStringLiteral("wren"));
        C<QLineEdit>(QStringLiteral("txtInfo(7)"))->setText(QStringLiteral("secret1"));
        LeftClick(C<QPushButton>(QStringLiteral("cmdSubmitLogin")));
        EXPECT_TRUE(WaitUntil([&] { return Log().endsWith(kUnanswered); })) << Log().toStdString();
        EXPECT_FALSE(Log().contains(QStringLiteral("Connection closed successfully.")));
        EXPECT_EQ(W()->VisiblePage(), 0);
        EXPECT_EQ(LoggedIn, num::False);
        ++n;
        EXPECT_TRUE(WaitUntil([&] {
            output += server.readAll();
            return output.count(closed) >= n;
        })) << output.toStdString();
        W()->close();
    }
}

}  // namespace
