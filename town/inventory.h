#pragma once
// The character's inventory during an adventure: the two store operations
// through which every item enters or leaves it, the inventory page (filter,
// item information, equip, drop, give) and the use of items from the quick
// list. QtCore only: the window is reached through IInventoryView.
#include "model/numeric.h"
#include "town/inventoryview.h"

#include <QString>
#include <functional>
#include <memory>

class clsItem;
class clsMonster;

namespace inv {
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 FilterAll = 999;
constexpr Int32 FilterUseable = 998;
constexpr Int32 UnlimitedCharges = 999;
}  // namespace inv

class InventoryCore {
public:
    // The window the rules work on; nullptr detaches it (the lists are then
    // left alone, the store operations still keep inventory and rows).
    void SetView(IInventoryView* view) { view_ = view; }
    IInventoryView* View() const { return view_; }

    // The hand-over to a non-player character (the story's give scripts):
    // the receiving creature, the given item and the inventory line's index.
    using GiveHook = std::function<void(const std::shared_ptr<clsMonster>&, const std::shared_ptr<clsItem>&, Int16)>;
    void SetGive_Item_To_NPC(GiveHook hook) { giveHook_ = std::move(hook); }

    // ---- store operations
    // The new row's item number (> 0); -2 at the carry limit (nothing
    // stored); -1 when storing fails (a box tells why, nothing is kept).
    Int32 Add_Player_Item(const std::shared_ptr<clsItem>& item);
    // True when the item was carried: it is then gone from the inventory,
    // the data file and both item lists.
    bool Remove_Player_Item(Int32 ItemNum);

    // ---- inventory page
    void Fill_Inventory_Filter();
    void cmbInvFilter_Click() { Reload_All(); }
    void Reload_All();
    void lstInv_Click();
    void lstInv_DblClick() { cmdEquip_Click(); }
    void cmdEquip_Click();
    void cmdDrop_Click();
    void cmdGive_Click();
    // The pointer over the quick list, at a height in pixels above its first
    // shown line of a given line height: the tool tip becomes the full text
    // of the line under it, empty past the last line.
    void lstUseable_MouseMove(double y, double lineHeight, int topIndex);

    // ---- item use
    void lstUseable_DblClick() { cmdUse_Click(); }
    void cmdUse_Click();
    void Use_Item_Effect(const std::shared_ptr<clsItem>& item);

    // The information text of an item, given its category's name.
    static QString Item_Info_Text(const clsItem& item, const QString& categoryName);

private:
    void Print(const QString& text, Int32 color);
    // Removes the line with that item data from a list and keeps a selection
    // as the classic list helper does; an emptied list shows "Nothing".
    void Remove_From_List(const QString& list, Int32 ItemNum);
    Int32 SelectedFilter() const;
    // Spends one charge of a limited item and stores its row again.
    void Spend_Charge(const std::shared_ptr<clsItem>& item);
    // False (after the refusal line) when the aura is already that strong.
    bool Apply_Aura(const std::shared_ptr<clsItem>& item, int which, const QString& refusal);
    // True when an item given for `removed` carried ones still fits.
    bool Can_Carry_After(Int16 removed) const;
    void Use_Quest_Item(const std::shared_ptr<clsItem>& item, bool& refused);

    IInventoryView* view_ = nullptr;
    GiveHook giveHook_;
};

// The line of a list under the pointer (the shop list uses it too): the
// height integer-divided by the line height, both rounded, plus the first
// shown line.
Int16 List_Row_At(double y, double lineHeight, int topIndex);

// The one inventory core of the running game.
InventoryCore& Inventory();

// The shared store operations under their module names.
namespace mdlMain {
inline Int32 Add_Player_Item(const std::shared_ptr<clsItem>& item) { return Inventory().Add_Player_Item(item); }
inline bool Remove_Player_Item(Int32 ItemNum) { return Inventory().Remove_Player_Item(ItemNum); }
}  // namespace mdlMain
