#pragma once
// What the adventure calls out into the town and the story, as one table of
// hooks. town/ and story/ fill their hooks once (InstallTownServices(),
// InstallStoryServices()); tests install fakes or leave hooks empty. A hook
// that is not installed does nothing and is no error, so the adventure runs
// on its own.
#include "adventure/handlernames.h"
#include "model/numeric.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class clsItem;
class clsMonster;

// The handlers of controls, by handler name (adventure/handlernames.h); the
// argument is the control array index (0 for a single control; for
// MouseMove the row under the pointer). A name that is none of handler's
// throws UnknownHandler, whether a handler is put under it or looked up.
class HandlerTable {
public:
    using Handler = std::function<void(Int16 Index)>;
    // The place of the handler of `key`, to install one.
    Handler& operator[](const QString& key);
    // The installed handler of `key`, nullptr when none is.
    const Handler* Find(const QString& key) const;

private:
    std::map<QString, Handler> table_;
};

struct AdventureServices {
    // --- town: inventory, places, magic ---------------------------------------
    // 0 village, 1 shop, 2 temple, 3 dungeon, 4 pub.
    std::function<void(Int16 LocationCode)> Set_Location_Mode;
    // The new item number (above 0); -2 when the inventory is full, -1 when
    // the store failed.
    std::function<Int32(const std::shared_ptr<clsItem>& objItem)> Add_Player_Item;
    std::function<bool(Int32 ItemNum)> Remove_Player_Item;
    std::function<void()> Reload_All;
    std::function<void()> Fill_Spell_Combos;
    std::function<void()> Fill_Inventory_Filter;
    std::function<void()> Fill_Pub_Menu;
    std::function<void()> Fill_Shop_Stock;

    // --- story -----------------------------------------------------------------
    std::function<void(const std::shared_ptr<clsMonster>& objMonster, const std::shared_ptr<clsItem>& objItem,
                       Int32 Number)>
        Run_Story_Event;
    std::function<void(const std::shared_ptr<clsMonster>& objMonster)> Monster_Death_Story;
    std::function<void(const std::shared_ptr<clsMonster>& objMonster)> Talk_To_NPC;

    // --- handlers of controls that town and story own ---------------------------
    // Under the names of handler::, as handler::cmdEquip_Click.
    HandlerTable Handlers;
};

// The one table the adventure calls through.
AdventureServices& Services();
// Empties every hook (tests start clean).
void ResetServices();
