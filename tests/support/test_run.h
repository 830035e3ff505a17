#pragma once
// The test entries' one body: headless Qt, isolated settings, and every
// layer's program-wide state (the injectable services included) put back
// between tests. App is the application object the program's tests need:
// QCoreApplication for the rules, QApplication where windows open.
#include "model/programstate.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testrun {

// Each layer registers its own reset (model/programstate.h), so a new
// layer's state is covered without a change here.
class ResetProgramState : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ProgramState::ResetAll(); }
};

template <typename App>
int Run(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and runtime files of tests never reach the player's own.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    App app(argc, argv);
    app.setOrganizationName(QStringLiteral("BrindlemoorTests"));
    app.setApplicationName(QStringLiteral("BrindlemoorTests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetProgramState);
    return RUN_ALL_TESTS();
}

}  // namespace testrun
