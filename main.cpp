// Brindlemoor: the program's entry. Everything else lives in the libraries;
// this is the one place that plugs the adventure, town, story and online
// parts into the main menu's entry.
#include "adventure/openadventure.h"
#include "online/frmchat.h"
#include "online/frmtrade.h"
#include "online/openonline.h"
#include "shell/gameentry.h"
#include "shell/mdlmain.h"
#include "story/frmend.h"
#include "story/storyservices.h"
#include "town/installtown.h"

namespace {
void InstallWindows() {
    InstallStoryServices();
    InstallEndingWindow();
    GameEntry::InstallAdventure(&OpenAdventureWindow);
    GameEntry::InstallOnline(&OpenOnlineWindow);
    InstallChat();
    InstallTrade();
    InstallTownServices();
}
}  // namespace

int main(int argc, char** argv) {
    InstallWindows();
    return mdlMain::Run(argc, argv);
}
