#pragma once
// The character's inventory during an adventure: the two store operations
// through which every item enters or leaves it, the inventory page (filter,
// item information, equip, drop, give) and the use of items from the quick
// list. QtCore only: the window is reached through the adventure core and
// its control model.
#include "datastore/bmdb.h"
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class AdventureCore;
enum class AttributeAura;
class clsItem;
class clsMonster;
class clsPlayer;

namespace inv {
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 Red = 0xFF;
constexpr Int32 FilterAll = 999;
constexpr Int32 FilterUseable = 998;
constexpr Int32 UnlimitedCharges = 999;
}  // namespace inv

class InventoryCore {
public:
    // The adventure the rules work on; nullptr detaches it (the lists are
    // then left alone, the store operations still keep inventory and rows).
    void SetCore(AdventureCore* core) { core_ = core; }
    AdventureCore* Core() const { return core_; }

    // The hand-over to a non-player character (the story's give scripts):
    // the receiving creature, the given item and the inventory line's index.
    using GiveHook = std::function<void(const std::shared_ptr<clsMonster>&, const std::shared_ptr<clsItem>&, Int16)>;
    void SetGive_Item_To_NPC(GiveHook hook) { giveHook_ = std::move(hook); }

    // ---- store operations
    // The new row's item number (> 0); -2 at the carry limit (nothing
    // stored); -1 when storing fails (a box tells why, nothing is kept).
    Int32 Add_Player_Item(const std::shared_ptr<clsItem>& item);
    // True when the item was carried: it is then gone from the inventory,
    // the data file and both item lists. False when it was not carried, or
    // when the file refused to let its row go (the item stays carried and
    // the player is told).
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
    // The pointer over a line of the quick list: the tool tip becomes the
    // line's full text, empty past the last line.
    void lstUseable_MouseMove(Int16 row);

    // ---- item use
    void lstUseable_DblClick() { cmdUse_Click(); }
    void cmdUse_Click();
    void Use_Item_Effect(const std::shared_ptr<clsItem>& item);

    // The information text of an item, given its category's name.
    static QString Item_Info_Text(const clsItem& item, const QString& categoryName);

private:
    void Print(const QString& text, Int32 color);
    // The one line a refused removal gives.
    void Refused(const QString& itemName);
    // Writes a carried item over its own row; false when the file did not
    // take it (the store's box told why).
    bool Stored(const std::shared_ptr<clsItem>& item);
    // Removes the line with that item data from a list, keeping a neighbour
    // selected; an emptied list shows "Nothing".
    void Remove_From_List(const QString& list, Int32 ItemNum);
    Int32 SelectedFilter() const;
    // Spends one charge of a limited item and stores its row again; false
    // (the charge kept) when the file did not take it.
    bool Spend_Charge(const std::shared_ptr<clsItem>& item);
    // Takes out an item that its use spends whole, before the use does
    // anything; false when the file refused.
    bool UseUp(const std::shared_ptr<clsItem>& item);
    // False (after the refusal line) when the aura is already that strong.
    bool Apply_Aura(const std::shared_ptr<clsItem>& item, AttributeAura aura, const QString& refusal);
    // True when an item given for `removed` carried ones still fits.
    bool Can_Carry_After(Int16 removed) const;
    void Use_Quest_Item(const std::shared_ptr<clsItem>& item, bool& refused);

    AdventureCore* core_ = nullptr;
    GiveHook giveHook_;
    // Set when a write of the item being used was refused: the use is undone.
    bool writeRefused_ = false;
};

// The one inventory core of the running game.
InventoryCore& Inventory();

// One action that changes what the character owns (its items and their
// charges, gold, bank gold and experience): the rows written while it is open and the
// character's save reach the data file in one transaction, so a crash leaves
// the action undone or done. Left without a successful Save, the file keeps
// what it held before and the character gets back what it owned then (the
// item lists are rebuilt). Without a data store only the character is kept.
class OwnedAction {
public:
    explicit OwnedAction(const std::shared_ptr<clsPlayer>& player);
    ~OwnedAction();
    OwnedAction(const OwnedAction&) = delete;
    OwnedAction& operator=(const OwnedAction&) = delete;
    // False after a failure (the store's box has told why): undone.
    bool Save();
    // The same without the character's save, for an action that changes
    // item rows only.
    bool Commit();

private:
    void Restore();

    std::shared_ptr<clsPlayer> player_;
    std::unique_ptr<clsBMDB::OwnedChange> change_;
    Int32 gold_ = 0, bankGold_ = 0, exp_ = 0, guildExp_ = 0;
    Int16 level_ = 0;
    struct Held {
        std::shared_ptr<clsItem> item;
        Int16 equiped, charge;
    };
    std::vector<Held> items_;
    bool saved_ = false;
};

// The town's program-wide state: the inventory core, detached from any
// adventure and without a give hook.
BM_PROGRAM_STATE_RESET(6, "town", ResetTownState)

// The shared store operations under their module names.
namespace mdlMain {
inline Int32 Add_Player_Item(const std::shared_ptr<clsItem>& item) { return Inventory().Add_Player_Item(item); }
inline bool Remove_Player_Item(Int32 ItemNum) { return Inventory().Remove_Player_Item(ItemNum); }
}  // namespace mdlMain
