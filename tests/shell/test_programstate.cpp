// The shell's part in the one reset of program-wide state.
#include "datastore/bmdb.h"
#include "model/programstate.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell/mdlmain.h"
#include "support/qt_print.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Every layer the shell stands on registers its reset of program-wide state,
// so the test main's one reset covers them all.
TEST(ShellProgramState, EveryLayerBelowTheShellRegistersItsReset) {
    std::vector<std::string> names;
    for (const auto& l : ProgramState::Layers()) names.emplace_back(l.name);
    for (const char* layer : {"shell", "mapgen", "datastore", "model"})
        EXPECT_NE(std::find(names.begin(), names.end(), layer), names.end()) << layer;
}

// What the shell's reset puts back, however a test left it.
TEST(ShellProgramState, TheShellsResetForgetsTheMenuTheEntryAndTheStore) {
    GameEntry::InstallAdventure([](Int32) -> QWidget* { return nullptr; });
    GameEntry::InstallOnline([]() -> QWidget* { return nullptr; });
    mdlMain::SetProgramFolder(QStringLiteral("/nowhere"));
    frmMain::Instance();
    clsBMDB db;
    GameDB = &db;
    ProgramState::ResetAll();
    EXPECT_FALSE(GameEntry::AdventureInstalled());
    EXPECT_FALSE(GameEntry::OnlineInstalled());
    EXPECT_FALSE(frmMain::Exists());
    EXPECT_EQ(GameDB, nullptr);
    EXPECT_NE(mdlMain::ProgramFolder(), QStringLiteral("/nowhere"));
}
}  // namespace
