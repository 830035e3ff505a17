/*
 * Connects the story engine to the adventure core. CoreStoryHost passes each host call on to the
 * core's story fields, log, room lists and controls. The ending window opens through a stored
 * function that SetEndingOpener replaces and ResetStoryState empties. InstallStoryServices puts
 * two hooks into the services table, and each call of a hook wraps the current Adventure() core in
 * a new host before handing it to the engine.
 */
#include "story/storyservices.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "story/npcscripts.h"
#include "story/storyengine.h"

namespace story {

namespace {

// The function-local static is created on first use and stays empty until SetEndingOpener gives it
// a function.
std::function<void(AdventureCore&)>& Opener() {
    static std::function<void(AdventureCore&)> opener;
    return opener;
}

}  // namespace

// These return references, so the engine's writes to state, step and room change the core itself.
Int16& CoreStoryHost::EventState() { return core_.EventState; }
Int16& CoreStoryHost::EventStep() { return core_.EventStep; }
Int32& CoreStoryHost::EventRoom() { return core_.EventRoom; }
void CoreStoryHost::Display(const QString& text, Int32 color) { core_.Display(text, color); }
void CoreStoryHost::Fill_Room_Monsters(const std::shared_ptr<clsRoom>& room) { core_.Fill_Room_Monsters(room); }
void CoreStoryHost::Fill_Room_Items(const std::shared_ptr<clsRoom>& room) { core_.Fill_Room_Items(room); }
void CoreStoryHost::Set_Enabled(const QString& control, bool enabled) { core_.Controls().SetEnabled(control, enabled); }
void CoreStoryHost::Set_Caption(const QString& control, const QString& caption) {
    core_.Controls().SetCaption(control, caption);
}

void CoreStoryHost::Show_Ending() {
    // An empty opener, as after ResetStoryState, makes this call show nothing and return at once.
    if (Opener()) Opener()(core_);
}

void SetEndingOpener(std::function<void(AdventureCore&)> opener) { Opener() = std::move(opener); }

}  // namespace story

void ResetStoryState() { story::SetEndingOpener({}); }

void InstallStoryServices() {
    AdventureServices& s = Services();
    // The clock's hook ignores its monster, item and number arguments, and each call plays one
    // tick of whatever event the core holds.
    s.Run_Story_Event = [](const std::shared_ptr<clsMonster>&, const std::shared_ptr<clsItem>&, Int32) {
        story::CoreStoryHost host(Adventure());
        story::Run_Story_Event(host);
    };
    s.Monster_Death_Story = [](const std::shared_ptr<clsMonster>& monster) {
        // A null monster gets no death story.
        if (!monster) return;
        story::CoreStoryHost host(Adventure());
        story::Monster_Death_Story(host, *monster);
    };
    story::InstallNpcScripts();
}
