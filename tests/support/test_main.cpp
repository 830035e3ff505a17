// Test entry: headless Qt, isolated settings, and the default injectable
// services put back between tests.
#include "model/clock.h"
#include "model/msgbox.h"
#include "model/program.h"
#include "model/random.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class ResetServices : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        SetRandomSource(nullptr);
        SetClock(nullptr);
        SetMessageBoxes(nullptr);
        SetEndProgramHandler({});
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and runtime files of tests never reach the player's own.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("BrindlemoorTests"));
    app.setApplicationName(QStringLiteral("BrindlemoorTests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetServices);
    return RUN_ALL_TESTS();
}
