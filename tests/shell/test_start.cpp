#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "model/globals.h"
#include "model/onlinestate.h"
#include "model/mdlpublic.h"
#include "model/program.h"
#include "shell/frmmain.h"
#include "shell/mdlmain.h"
#include "shell/singleinstance.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        SetEndProgramHandler([this](int code) { endedWith = code; });
    }
    void TearDown() override {
        mdlMain::Shutdown();
        mdlMain::SetProgramFolder(QString());
    }
    static bool AnyWindowVisible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) return true;
        return false;
    }
    FixtureDb fixture;
    ScriptedBoxes boxes;
    int endedWith = -100;
};

TEST_F(StartTest, SetDefaultDisplayWritesTheElevenDefaults) {
    DisplayFont = QStringLiteral("Courier New");
    Color_PlayerHit = Color_MonsterHit = Color_MonsterDrop = Color_PlayerDie = 1;
    Color_GetItem = Color_MonsterDeath = Color_SpellCast = Color_Mantra = 1;
    Filter_PlayerMiss = Filter_MonsterMiss = -1;
    mdlMain::Set_Default_Display();
    EXPECT_EQ(DisplayFont, QStringLiteral("Arial"));
    const Int32 want[] = {0xFFFF, 0xFF, 0xFF00, 0xFF0000, 0xFFFF, 0xFFFF, 0xFFFF00, 0xFFFF00};
    const Int32 got[] = {Color_PlayerHit, Color_MonsterHit, Color_MonsterDrop, Color_PlayerDie,
                         Color_GetItem,   Color_MonsterDeath, Color_SpellCast, Color_Mantra};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << "colour " << i;
    EXPECT_EQ(Filter_PlayerMiss, 0);
    EXPECT_EQ(Filter_MonsterMiss, 0);
}

TEST_F(StartTest, AcceptingTheLicenceShowsTheMainMenuWithStateReset) {
    QueueHead = 7;
    QueueTail = 9;
    Dispatching = -1;
    LoggedIn = -1;
    RecvPartial = QStringLiteral("0|half");
    SessionKey = QStringLiteral("k3y");
    RecvQueue[5] = QStringLiteral("0|old|");
    RandomSeed = -5;
    bool sawLicence = false;
    WhenModal([&](QWidget* modal) {
        sawLicence = modal->objectName() == QStringLiteral("frmLicense") &&
                     modal->windowTitle() == QStringLiteral("License Agreement");
        auto* txt = FindControl<QPlainTextEdit>(modal, QStringLiteral("txtLicense"));
        sawLicence = sawLicence && txt && txt->isReadOnly() && !txt->toPlainText().isEmpty();
        auto* accept = FindControl<QPushButton>(modal, QStringLiteral("cmdAccept"));
        auto* decline = FindControl<QPushButton>(modal, QStringLiteral("Command1"));
        sawLicence = sawLicence && accept && decline && accept->text() == QStringLiteral("I Accept") &&
                     decline->text() == QStringLiteral("I Disagree");
        if (accept) accept->click();
    });
    EXPECT_TRUE(mdlMain::Main());
    EXPECT_TRUE(sawLicence);
    EXPECT_TRUE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_EQ(QueueHead, 0);
    EXPECT_EQ(QueueTail, 0);
    EXPECT_EQ(Dispatching, 0);
    EXPECT_EQ(LoggedIn, 0);
    EXPECT_TRUE(RecvPartial.isEmpty());
    EXPECT_TRUE(SessionKey.isEmpty());
    EXPECT_TRUE(RecvQueue[5].isEmpty());
    EXPECT_GE(RandomSeed, 0.0);
    ASSERT_NE(GameDB, nullptr);
    EXPECT_TRUE(GameDB->IsOpen());
    EXPECT_EQ(GameDB->DBPath(), QDir(QFileInfo(fixture.Path()).absolutePath()).filePath(QStringLiteral("bmdat.tlm")));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(StartTest, DecliningOrClosingTheLicenceShowsNoMainMenu) {
    // The end request is caught where the click happens, so that it never
    // crosses the dialog's event loop.
    bool ended = false;
    WhenModal([&ended](QWidget* modal) {
        try {
            FindControl<QPushButton>(modal, QStringLiteral("Command1"))->click();
        } catch (const ProgramEnded&) {
            ended = true;
        }
    });
    EXPECT_FALSE(mdlMain::Main());
    EXPECT_TRUE(ended);
    EXPECT_EQ(endedWith, 0);
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    mdlMain::Shutdown();

    WhenModal([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(mdlMain::Main());
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_FALSE(AnyWindowVisible());
}

// The bench's start-up report: the licence window's first paint is reported
// on standard output in the documented form and the start goes no further.
TEST_F(StartTest, WithTheStartupReportTheLicenceIsShownReportedAndTheProgramEnds) {
    QTemporaryFile out;
    ASSERT_TRUE(out.open());
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(out.handle(), 1);
    qputenv("BM_REPORT_STARTUP", "1");
    // A report that never comes closes the licence instead of hanging; the
    // timer goes with the test.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    hang.start(kHangLimitMs);
    const bool accepted = mdlMain::Main();
    qunsetenv("BM_REPORT_STARTUP");
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_EQ(endedWith, -100);  // ended by the report, not by "I Disagree"
    EXPECT_EQ(boxes.Count(), 0u);
    out.seek(0);
    const QString report = QString::fromLocal8Bit(out.readAll());
    static const QRegularExpression form(
        QStringLiteral("^startup: licence window shown \\d+\\.\\d ms after the process started \\(monotonic \\d+ ns\\)\n$"));
    EXPECT_TRUE(form.match(report).hasMatch()) << report.toStdString();
}

TEST_F(StartTest, AnUnreadableDataFileEndsBeforeAnyWindow) {
    QTemporaryDir empty;
    mdlMain::SetProgramFolder(empty.path());
    EXPECT_THROW(mdlMain::Main(), ProgramEnded);
    EXPECT_EQ(endedWith, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral(" - ")));
    EXPECT_FALSE(AnyWindowVisible());
    EXPECT_FALSE(frmMain::Exists());
}

// A data file the game cannot use ends the start with a box that says what
// is wrong in words a player can act on, and leaves the file's bytes (and
// the folder) as they were: nothing is made, upgraded or written in it.
TEST_F(StartTest, ADataFileThatCannotServeIsLeftAsItWasAndTheBoxSaysHowToMendIt) {
    FixtureDb shipped{FixtureDb::ShippedContent{}};
    QFile whole(shipped.Path());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray good = whole.readAll();
    QByteArray noise(64 * 1024, '\0');
    std::mt19937 gen(36);
    for (char& b : noise) b = static_cast<char>(gen() & 0xff);
    QTemporaryDir scratch;
    const QString charactersOnly = QDir(scratch.path()).filePath(QStringLiteral("old.tlm"));
    WriteCharactersOnlyFile(charactersOnly);
    QFile old(charactersOnly);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // A file of a build before the characters' scripts were content: its
    // character is there, the script tables are not.
    const QString earlier = QDir(scratch.path()).filePath(QStringLiteral("earlier.tlm"));
    ASSERT_TRUE(QFile::copy(shipped.Path(), earlier));
    {
        Connection c;
        c.Open(earlier, dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("DROP TABLE NPC_Script"));
        c.Execute(QStringLiteral("DROP TABLE NPC_Step"));
        c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name) VALUES (1, 'Aldric')"));
    }
    QFile earlierFile(earlier);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));

    struct Case {
        const char* name;
        bool present;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", true, QByteArray(), "is missing its game content"},
        {"truncated", true, good.left(good.size() / 2), "cannot be read"},
        {"its last bytes cut", true, good.left(good.size() - 100), "cannot be read"},
        {"random bytes", true, noise, "cannot be read"},
        {"characters without content", true, old.readAll(), "is missing its game content"},
        {"content without the characters' scripts", true, earlierFile.readAll(), "is missing its game content"},
        {"missing", false, QByteArray(), "was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("bmdat.tlm"));
        if (c.present) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        mdlMain::SetProgramFolder(folder.path());
        boxes.Clear();
        endedWith = -100;
        // A start that goes through to the licence fails the case instead of
        // waiting there.
        QTimer licence;
        QObject::connect(&licence, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        licence.start(10);

        EXPECT_THROW(mdlMain::Main(), ProgramEnded);
        EXPECT_EQ(endedWith, 1);
        EXPECT_FALSE(AnyWindowVisible());
        ASSERT_EQ(boxes.Count(), 1u);
        const QString text = boxes.Last().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("-2147467259 - The game's data file "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"bash build.sh play\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("gamedata target"))) << text.toStdString();
        mdlMain::Shutdown();

        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (c.present) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == c.bytes);
        }
    }
}

TEST_F(StartTest, ASecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
    SingleInstance first;
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(mdlMain::Main());  // silent: no box, no window, no data store
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(GameDB, nullptr);
    EXPECT_FALSE(AnyWindowVisible());
    EXPECT_TRUE(first.Acquire());
}

// The real program, started twice: the second run ends at once with status 0
// while the first waits at the licence.
TEST(ProgramProcess, StartedTwiceTheSecondEndsAtOnce) {
    const QString program = QStringLiteral(BM_BINARY_DIR "/brindlemoor");
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir folder, runtime;
    // Its own folder and data file, so the player's file is never touched.
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("brindlemoor"));
    ASSERT_TRUE(QFile::copy(program, copy));
    FixtureDb data;
    ASSERT_TRUE(QFile::copy(data.Path(), QDir(folder.path()).filePath(QStringLiteral("bmdat.tlm"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess first, second;
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.start(copy, {});
    ASSERT_TRUE(first.waitForStarted(kHangLimitMs));
    // Wait until the first run holds its lock, however long its start takes.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QDir(runtime.path()).filePath(QStringLiteral("brindlemoor.lock"))) &&
           first.state() == QProcess::Running && waited.elapsed() < kHangLimitMs)
        QThread::msleep(20);
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QFile::exists(QDir(runtime.path()).filePath(QStringLiteral("brindlemoor.lock"))));
    second.start(copy, {});
    ASSERT_TRUE(second.waitForFinished(kHangLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(kHangLimitMs);
}

}  // namespace
