#pragma once
// What the story events need of the adventure window: its three story
// fields, the message log, the two room lists and the buttons a death
// sequence gives back. The game's window core implements it; tests fake it.
#include "model/numeric.h"

#include <QString>
#include <memory>

class clsRoom;

class IStoryHost {
public:
    virtual ~IStoryHost() = default;

    // The running event (0 none), its step counter and its room.
    virtual Int16& EventState() = 0;
    virtual Int16& EventStep() = 0;
    virtual Int32& EventRoom() = 0;

    virtual void Display(const QString& text, Int32 color) = 0;
    virtual void Fill_Room_Monsters(const std::shared_ptr<clsRoom>& room) = 0;
    virtual void Fill_Room_Items(const std::shared_ptr<clsRoom>& room) = 0;
    // A named control of the window: "cmdExits(0)" .. "cmdExits(3)",
    // "cmdShop", "cmdTemple", "cmdPub", "cmdTalk".
    virtual void Set_Enabled(const QString& control, bool enabled) = 0;
    virtual void Set_Caption(const QString& control, const QString& caption) = 0;
    // Shows the ending window modally and returns once the player closes it.
    virtual void Show_Ending() = 0;
};
