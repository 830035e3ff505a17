// The character's inventory: the carry limit, lookups and equipment.
#include "model/player.h"

#include "model/gamerules.h"

int clsPlayer::FindInventoryIndex(Int32 ItemNum) const {
    return inventory_.PositionOf([ItemNum](const std::shared_ptr<clsItem>& i) { return i->ItemNum() == ItemNum; });
}

bool clsPlayer::Add_Inventory_Item(const std::shared_ptr<clsItem>& objItem, bool OverRide) {
    if (!OverRide) {
        if (inventoryCount_ >= rules::CarryLimit(stren_, bonuses_->Str())) return false;
    }
    const Int16 count = num::Add16(inventoryCount_, 1);
    inventory_.Add(objItem, QString::number(objItem->ItemNum()));  // 457 for an item carried twice
    SetInventory_Count(count);
    // A stored item that was equipped when saved wears its modifiers at once.
    if (objItem->Equiped() != 0) Add_Item_Bonuses(*objItem);
    return true;
}

std::shared_ptr<clsItem> clsPlayer::Remove_Inventory_Item(Int32 ItemNum) {
    const int i = FindInventoryIndex(ItemNum);
    if (i == 0) return clsItem::Blank();
    const std::shared_ptr<clsItem> item = inventory_.At(i);
    if (item->Equiped() != 0) UnEquip_Item(ItemNum);
    SetInventory_Count(num::Sub16(inventoryCount_, 1));
    inventory_.RemoveAt(i);
    return item;
}

std::shared_ptr<clsItem> clsPlayer::Find_Inventory_Item(Int32 ItemNum) const {
    const int i = FindInventoryIndex(ItemNum);
    return i == 0 ? clsItem::Blank() : inventory_.At(i);
}

std::shared_ptr<clsItem> clsPlayer::Find_Inventory_Item_Type(Int32 ItemType) const {
    for (const auto& item : inventory_)
        if (item->TypeNum() == ItemType) return item;
    return clsItem::Blank();
}

std::vector<std::shared_ptr<clsItem>> clsPlayer::Get_All_Inventory_Item() const { return inventory_.Snapshot(); }

Int16 clsPlayer::Equip_Item(Int32 ItemNum) {
    const int i = FindInventoryIndex(ItemNum);
    if (i == 0) return 0;
    const std::shared_ptr<clsItem> item = inventory_.At(i);
    if (item->CatNum() == 0) return 2;
    const double allowed = level_ + num::Int(level_ / 5.0) + 15;
    if (item->Level() != rules::kAnyLevel && item->Level() > allowed) return 3;
    if (item->Equiped() != 0) return 0;
    for (const auto& other : inventory_)
        if (other != item && other->Equiped() != 0 && other->CatNum() == item->CatNum()) return 0;
    item->SetEquiped(num::True);
    bool stored = false;
    try {
        Add_Item_Bonuses(*item, &stored);
    } catch (const BMError&) {
        // Modifiers that could not be worn leave the item unworn too, or a
        // later unequip would take away what was never added.
        if (!stored) item->SetEquiped(num::False);
        throw;
    }
    return 1;
}

bool clsPlayer::UnEquip_Item(Int32 ItemNum) {
    const int i = FindInventoryIndex(ItemNum);
    if (i == 0) return false;
    const std::shared_ptr<clsItem> item = inventory_.At(i);
    if (item->Equiped() == 0) return false;
    item->SetEquiped(num::False);
    bool stored = false;
    try {
        Remove_Item_Bonuses(*item, &stored);
    } catch (const BMError&) {
        if (!stored) item->SetEquiped(num::True);
        throw;
    }
    if (item->CatNum() == 1) SetWeaponDamage(0);
    return true;
}

void clsPlayer::Add_Item_Bonuses(const clsItem& item, bool* stored) {
    const clsBonus& b = *item.Bonuses();
    clsBonus t = bonuses_->WithItem(b, 1);
    // Items never take intelligence or constitution away.
    if (b.Intel() > 0) t.SetIntel(num::Add16(t.Intel(), b.Intel()));
    if (b.Con() > 0) t.SetCon(num::Add16(t.Con(), b.Con()));
    // Everything is computed before anything is stored: an overflow leaves
    // the character as it was.
    const Int32 ac = item.CatNum() == 1 ? ac_ : num::Add32(ac_, item.BaseM());
    *bonuses_ = t;
    if (item.CatNum() == 1) weaponDamage_ = item.BaseM();
    ac_ = ac;
    if (stored) *stored = true;
    Refresh_Stats();
}

void clsPlayer::Remove_Item_Bonuses(const clsItem& item, bool* stored) {
    const clsBonus& b = *item.Bonuses();
    clsBonus t = bonuses_->WithItem(b, -1);
    if (b.Intel() > 0) t.SetIntel(num::Sub16(t.Intel(), b.Intel()));
    if (b.Con() > 0) t.SetCon(num::Sub16(t.Con(), b.Con()));
    // Whatever armour equipping added is taken back, whatever the category,
    // so wearing and removing an item never leaves armour behind.
    const Int32 ac = item.CatNum() != 1 ? num::Sub32(ac_, item.BaseM()) : ac_;
    *bonuses_ = t;
    ac_ = ac;
    if (stored) *stored = true;
    Refresh_Stats();
}
