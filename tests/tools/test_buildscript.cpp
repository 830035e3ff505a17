// What the set-up script builds before each of its modes, run on a copy of
// the script with stand-ins for cmake, ctest and the programs it starts.
#include "support/hang_limit.h"
#include "support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BuildScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(BM_SOURCE_DIR "/build.sh"), tree.filePath(QStringLiteral("build.sh"))));
        QDir(tree.path()).mkpath(QStringLiteral("bin"));
        // Every package counts as installed, so the script asks apt for nothing.
        Tool(QStringLiteral("bin/dpkg-query"), QStringLiteral("printf 'install ok installed'"));
        for (const char* tool : {"cmake", "ctest"})
            Tool(QStringLiteral("bin/") + QLatin1String(tool),
                 QStringLiteral("echo \"%1 $*\" >> \"%2\"").arg(QLatin1String(tool), Log()));
        for (const char* dir : {"build", "build-asan"}) {
            QDir(tree.path()).mkpath(QLatin1String(dir));
            for (const char* program : {"brindlemoor", "bmbench"})
                Tool(QLatin1String(dir) + QLatin1Char('/') + QLatin1String(program),
                     QStringLiteral("echo \"run %1\" >> \"%2\"").arg(QLatin1String(program), Log()));
        }
    }

    void Tool(const QString& relative, const QString& body) {
        QFile f(tree.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QString Log() const { return tree.filePath(QStringLiteral("calls.log")); }

    // The script's calls of the stand-ins, in order, with the job count
    // taken out.
    QStringList Run(const QString& mode) {
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), tree.filePath(QStringLiteral("bin")) + QLatin1Char(':') +
                                               env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("bash"), {tree.filePath(QStringLiteral("build.sh")), mode});
        // These checks are non-fatal, so the log is still read and shown after a hang or a failed
        // exit.
        EXPECT_TRUE(sh.waitForFinished(kHangLimitMs));
        EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
        QFile f(Log());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList calls;
        for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "cmake --build build -j8" becomes "cmake --build build", so the calls compare the
            // same whatever job count the machine gives.
            line.replace(QRegularExpression(QStringLiteral(" -j\\d+")), QString());
            calls << line;
        }
        return calls;
    }

    QTemporaryDir tree;
};

// The README's online server is made by the same build, in build/.
TEST_F(BuildScript, PlayBuildsTheGameItsDataFileAndTheServerThenStartsTheGame) {
    const QStringList calls = Run(QStringLiteral("play"));
    // Asserted, so the indexes below exist; the failure message lists every call.
    ASSERT_EQ(calls.size(), 3) << calls.join(QLatin1Char('\n')).toStdString();
    // Only the start of the configure call is checked, leaving the options that follow it free.
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("cmake -S . -B build"))) << calls[0].toStdString();
    EXPECT_EQ(calls[1], QStringLiteral("cmake --build build --target brindlemoor gamedata brindlemoor-server"));
    EXPECT_EQ(calls[2], QStringLiteral("run brindlemoor"));
}

TEST_F(BuildScript, TheOtherModesBuildEverythingFirst) {
    struct Case {
        const char* mode;
        QStringList after;  // the calls after configuring
    };
    const Case cases[] = {
        {"test", {QStringLiteral("cmake --build build"), QStringLiteral("ctest --output-on-failure")}},
        {"asan", {QStringLiteral("cmake --build build-asan"), QStringLiteral("ctest --output-on-failure")}},
        {"bench",
         {QStringLiteral("cmake --build build"), QStringLiteral("cmake --build build --target bmbench"),
          QStringLiteral("run bmbench")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QFile::remove(Log());
        QStringList calls = Run(QString::fromLatin1(c.mode));
        ASSERT_FALSE(calls.isEmpty());
        // takeFirst takes the configure call off, so the rest is compared whole with the expected
        // calls.
        EXPECT_TRUE(calls.takeFirst().startsWith(QStringLiteral("cmake -S . -B build")));
        EXPECT_EQ(calls, c.after);
    }
}

}  // namespace
