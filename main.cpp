// Brindlemoor: the program's entry. Everything else lives in the libraries;
// this is the one place that plugs the adventure and online windows into the
// main menu's entry.
#include "shell/gameentry.h"
#include "shell/mdlmain.h"

#if __has_include("adventure/openadventure.h")
#include "adventure/openadventure.h"
#define BM_HAVE_ADVENTURE 1
#endif
#if __has_include("town/installtown.h")
#include "town/installtown.h"
#define BM_HAVE_TOWN 1
#endif
#if __has_include("online/openonline.h")
#include "online/openonline.h"
#define BM_HAVE_ONLINE 1
#endif
#if __has_include("story/storyservices.h")
#include "story/storyservices.h"
#define BM_HAVE_STORY 1
#endif

namespace {
void InstallWindows() {
#ifdef BM_HAVE_STORY
    InstallStoryServices();
#endif
#ifdef BM_HAVE_ADVENTURE
    GameEntry::InstallAdventure(&OpenAdventureWindow);
#endif
#ifdef BM_HAVE_ONLINE
    GameEntry::InstallOnline(&OpenOnlineWindow);
#endif
#ifdef BM_HAVE_TOWN
    InstallTownServices();
#endif
}
}  // namespace

int main(int argc, char** argv) {
    InstallWindows();
    return mdlMain::Run(argc, argv);
}
