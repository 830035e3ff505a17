#pragma once
// What the adventure calls out into the town and the story, as one table of
// hooks. town/ and story/ fill their hooks once (InstallTownServices(),
// InstallStoryServices()); tests install fakes or leave hooks empty. A hook
// that is not installed does nothing and is no error, so the adventure runs
// on its own.
#include "model/numeric.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

class clsItem;
class clsMonster;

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
    // Keyed by the control's base name and event, as "cmdEquip_Click",
    // "cmdMantra_Click", "lstInv_DblClick", "lstShop_MouseMove"; the argument
    // is the control array index (0 for a single control; for MouseMove the
    // row under the pointer).
    std::map<QString, std::function<void(Int16 Index)>> Handlers;
};

// The one table the adventure calls through.
AdventureServices& Services();
// Empties every hook (tests start clean).
void ResetServices();
