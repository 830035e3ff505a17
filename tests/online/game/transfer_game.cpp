// The game's side of a transfer as a process of its own: the online rules
// over a real socket and a data file, one step a run, without windows. A
// crash test ends it on the spot at a named point of the step, as a kill of
// the game would end it there.
//
//   bm_transfer_game --data FILE --port N --settings DIR --step STEP [--crash-at POINT]
//
// Every step logs in as "wren" first (which settles what earlier runs left);
// then "login" ends, "transfer" sends the first character not marked for
// transfer, "close" does the same and closes the online window before the
// answer, "retrieve" retrieves, and "plain" retrieves with the plain request
// of a client that has no confirm. Exit 0 when the step ended, 7 when it
// died at the point, 4 when it hung.
#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "model/msgbox.h"
#include "model/onlinestate.h"
#include "model/player.h"
#include "online/characters.h"
#include "online/onlinesettings.h"
#include "online/socketcontrol.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "protocol/codes.h"
#include "protocol/transfer.h"
#include "support/hang_limit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSettings>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace codes = wire::codes;

namespace {
void Out(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

class Boxes : public IMessageBoxes {
public:
    int Show(const QString& text, int, const QString&) override {
        Out(QStringLiteral("box: ") + text);
        return box::Answer::Ok;
    }
};

class View : public IUploadView {
public:
    Int16 page = 0;
    QMap<QString, QString> texts;
    void PrintStatus(const QString& text, Int32) override { Out(QStringLiteral("log: ") + text); }
    void Set_Buttons(Int16 p) override { page = p; }
    Int16 VisiblePage() const override { return page; }
    QString Text(const QString& control) const override { return texts.value(control); }
    bool Checked(const QString&) const override { return false; }
    void Lock_Frame(bool) override {}
    void Unload_Online_Forms() override {}
};

class CharactersView : public ICharactersView {
public:
    void ClearList(const QString&) override {}
    void AddListEntry(const QString&, const QString&, Int32) override {}
    int ListCount(const QString&) const override { return 0; }
    int ListIndex(const QString&) const override { return -1; }
    void SetListIndex(const QString&, int) override {}
    QString ListText(const QString&, int) const override { return {}; }
    Int32 ListData(const QString&, int) const override { return 0; }
    void RemoveListEntry(const QString&, int) override {}
    void SetPlayersCaption(const QString&) override {}
    void ShowPlayerRecord(const PlayerRecordText&) override {}
    void ShowUserRecord(const UserRecordText&) override {}
    void Return_To_Main_Menu() override { CurrentPlayer() = std::make_shared<clsPlayer>(); }
};

// Runs the events until the condition holds or the connection is gone.
bool Until(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (!Online().Is_Connected()) return false;
        if (t.elapsed() > kHangLimitMs) _exit(4);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}
int Run(clsBMDB& db, View& view, const QString& what);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("n"));
    const QCommandLineOption settings(QStringLiteral("settings"), QString(), QStringLiteral("dir"));
    const QCommandLineOption step(QStringLiteral("step"), QString(), QStringLiteral("step"));
    const QCommandLineOption crashAt(QStringLiteral("crash-at"), QString(), QStringLiteral("point"));
    parser.addOptions({data, port, settings, step, crashAt});
    parser.process(app);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, parser.value(settings));

    Boxes boxes;
    SetMessageBoxes(&boxes);
    clsBMDB db;
    db.SetDBPath(parser.value(data));
    db.DBOpen();
    GameDB = &db;
    if (parser.isSet(crashAt)) {
        const std::string point = parser.value(crashAt).toStdString();
        SetFaultHook([point](const char* at) {
            if (point == at) {
                Out(QStringLiteral("crashed at ") + QString::fromLatin1(at));
                _exit(7);
            }
        });
    }

    onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
    onlinesettings::SetServerPort(static_cast<uint16_t>(parser.value(port).toUInt()));
    onlinesettings::SetDefaultKey(QString());
    View view;
    CharactersView lists;
    QtSocketControl socket;
    Online().SetView(&view);
    Online().SetSocketControl(&socket);
    Online().Timer1.setInterval(kHangLimitMs);
    Characters().SetView(&lists);
    Characters().InstallReplies();

    const int rc = Run(db, view, parser.value(step));
    Online().SetSocketControl(nullptr);
    Online().SetView(nullptr);
    Characters().SetView(nullptr);
    GameDB = nullptr;
    SetMessageBoxes(nullptr);
    return rc;
}

namespace {
int Run(clsBMDB& db, View& view, const QString& what) {
    if (what == QLatin1String("transfer") || what == QLatin1String("close")) {
        // The first character that is not waiting for a transfer's answer.
        const QStringList f = db.Get_All_Players().split(QLatin1Char('|'));
        for (int i = 0; i + 2 < f.size(); i += 3) {
            const Int32 num = f[i].toInt();
            const auto state = db.TransferStateOf(num);
            if (state && !state->Marked()) {
                CurrentPlayer() = db.Player_Get(num);
                break;
            }
        }
        if (!CurrentPlayer() || CurrentPlayer()->PlayerNum() == -1) {
            Out(QStringLiteral("no character to send"));
            return 2;
        }
    }

    view.page = 2;
    view.texts[QStringLiteral("txtInfo(6)")] = QStringLiteral("wren");
    view.texts[QStringLiteral("txtInfo(7)")] = QStringLiteral("secret1");
    Online().cmdSubmitLogin_Click();
    const auto settled = [] {
        return LoggedIn && Online().Outstanding(codes::kTransferStatus) == 0 && Online().Outstanding(codes::kTransferConfirm) == 0;
    };
    if (!Until(settled)) return 0;  // the server went: the step ends as the game would go on
    Out(QStringLiteral("logged in"));

    if (what == QLatin1String("transfer") || what == QLatin1String("close")) {
        Characters().cmdTransfer_Click();
        if (!Until([] { return Online().UploadWarn != 0 || Online().Outstanding(37) == 0; })) return 0;
        if (Online().UploadWarn == 0) return 3;  // the server refused the check
        Characters().cmdTransfer_Click();
        if (what == QLatin1String("close")) {
            Online().Form_Unload();
            return 0;
        }
        Until([] { return Online().Outstanding(36) == 0; });
    } else if (what == QLatin1String("retrieve")) {
        Characters().cmdRetrieve_Click();
        Until([] { return Online().Outstanding(codes::kTransferRetrieveKept) == 0 &&
                          Online().Outstanding(codes::kTransferConfirm) == 0; });
    } else if (what == QLatin1String("plain")) {
        Online().Send_Request(codes::kTransferRetrieve, {});
        Until([] { return Online().Outstanding(codes::kTransferRetrieve) == 0; });
    }
    Online().Disconnect();
    return 0;
}
}  // namespace
