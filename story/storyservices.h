#pragma once
// How the story plugs into the adventure: its hooks in the adventure's
// services table, and the story's view of the adventure core.
#include "model/programstate.h"
#include "story/storyhost.h"

#include <functional>

class AdventureCore;

// Puts the story's own program state back (the ending window's opener).
BM_PROGRAM_STATE_RESET(7, "story", ResetStoryState)

// Fills the story's hooks: the clock's story step and the monster-death story.
void InstallStoryServices();

namespace story {

// The story's view of an adventure core: its story fields, log, room lists
// and buttons; the ending window opens modally over the adventure window.
class CoreStoryHost : public IStoryHost {
public:
    explicit CoreStoryHost(AdventureCore& core) : core_(core) {}
    Int16& EventState() override;
    Int16& EventStep() override;
    Int32& EventRoom() override;
    void Display(const QString& text, Int32 color) override;
    void Fill_Room_Monsters(const std::shared_ptr<clsRoom>& room) override;
    void Fill_Room_Items(const std::shared_ptr<clsRoom>& room) override;
    void Set_Enabled(const QString& control, bool enabled) override;
    void Set_Caption(const QString& control, const QString& caption) override;
    void Show_Ending() override;

private:
    AdventureCore& core_;
};

// What showing the ending window does: the program puts in the window
// (InstallEndingWindow, story/frmend.h), tests their own (the window is
// modal and would wait for a player). Empty opens nothing.
void SetEndingOpener(std::function<void(AdventureCore&)> opener);

}  // namespace story
