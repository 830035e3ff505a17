#include "model/monster.h"

#include "model/bmerror.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

namespace {

BMError NoObject() {
    return BMError::ObjectVariableNotSet(QStringLiteral("clsMonster"));
}

bool IsSet(Int16 flag) { return flag != 0; }

}  // namespace

clsMonster::clsMonster() = default;
clsMonster::~clsMonster() = default;

// --- Fighting ----------------------------------------------------------------

Int16 clsMonster::Attack_Player(const std::shared_ptr<clsPlayer>& objPlayer, Int16 AdjAc) {
    if (!objPlayer) throw NoObject();
    // The character's death handler may take this monster out of its room.
    const auto self = weak_from_this().lock();

    const double armour = AdjAc == -1 ? static_cast<double>(objPlayer->AC()) : static_cast<double>(AdjAc);
    const Int32 roll = Roll(100);
    bool hit;
    if (armour == 0.0) {
        // Only negative armour modifiers bring the armour to exactly 0:
        // nothing turns the blow aside then, as for the character's blows.
        hit = attack_ > 0;
    } else {
        const Int32 chance = num::CLng(static_cast<double>(attack_) / armour / 2.0 * 100.0);
        hit = roll < chance;
    }
    if (!hit) return 0;

    const double raw = num::Int(static_cast<double>(Rnd()) * damage_);
    // The first reduction term belongs to a quantity the game keeps at 0.
    const double unnamed = 0.0;
    const double factor = 1.0 - (1.3 * unnamed / 100.0 + 0.004 * static_cast<double>(objPlayer->IronSkin()));
    const Int16 dealt = num::CInt(raw * factor);

    const Int32 absorb = objPlayer->Damage_Absorb();
    if (absorb <= 0) {
        const Int16 hp = num::Sub16(objPlayer->Hitpoints(), dealt);
        objPlayer->SetHitpoints(hp);
    } else {
        const Int32 left = num::Sub32(absorb, dealt);
        if (left < 0) {
            const Int16 hp = num::Add16(objPlayer->Hitpoints(), left);
            objPlayer->SetDamage_Absorb(left);
            objPlayer->SetHitpoints(hp);
            objPlayer->SetDamage_Absorb(0);
        } else {
            objPlayer->SetDamage_Absorb(left);
        }
    }
    return dealt;
}

void clsMonster::Add_HateList(const std::shared_ptr<clsPlayer>& objPlayer) {
    if (!objPlayer) throw NoObject();
    // The count is set anew also when the player is listed already.
    for (const auto& w : hateList_) {
        const auto p = w.lock();
        if (p && p->PlayerNum() == objPlayer->PlayerNum()) {
            hateListCount_ = static_cast<Int16>(hateList_.Count());
            return;
        }
    }
    const QString key = QString::number(objPlayer->PlayerNum());
    // A player listed under this number and since released gives its place up.
    const int held = hateList_.IndexOf(key);
    if (held >= 0) {
        if (!hateList_.At(held + 1).expired()) {
            hateListCount_ = static_cast<Int16>(hateList_.Count());
            return;
        }
        hateList_.RemoveAt(held + 1);
    }
    const Int16 count = num::CInt(hateList_.Count() + 1.0);
    hateList_.Add(objPlayer, key);
    hateListCount_ = count;
}

void clsMonster::Remove_HateList(Int32 PlayerNum) {
    int pos = 0;
    for (const auto& w : hateList_) {
        ++pos;
        const auto p = w.lock();
        if (p && p->PlayerNum() == PlayerNum) {
            hateList_.RemoveAt(pos);
            break;
        }
    }
    hateListCount_ = static_cast<Int16>(hateList_.Count());
}

std::shared_ptr<clsPlayer> clsMonster::Find_HateList(Int32 PlayerNum) const {
    for (const auto& w : hateList_) {
        auto p = w.lock();
        if (p && p->PlayerNum() == PlayerNum) return p;
    }
    return std::make_shared<clsPlayer>();
}

void clsMonster::Move(const QString& ExitName) {
    const auto self = weak_from_this().lock();
    const auto room = room_.lock();
    room_ = room ? room->Exits()->Get_Room(ExitName) : nullptr;
    RaiseMove();
}

Int32 clsMonster::Death() {
    // Taking the monster out of its room may drop the room's reference, the
    // last one but for whoever called; stay alive to the end.
    const auto self = weak_from_this().lock();
    const auto room = room_.lock();
    if (!room) return exp_;  // never placed: nowhere to leave anything

    const Int32 floorGold = num::Add32(room->Gold(), gold_);
    for (const auto& item : inventory_.Snapshot()) room->Item_Add(item);
    room->SetGold(floorGold);
    // Only this very monster leaves the room: another may hold the same
    // number when this one was never added to it.
    if (room->MonsterCount() > 0 && room->Monster_Get_Num(monsterNum_).get() == this)
        room->Monster_Remove(monsterNum_);
    return exp_;
}

// --- Inventory ---------------------------------------------------------------

int clsMonster::FindInventoryPosition(Int32 ItemNum) const {
    return inventory_.PositionOf(
        [ItemNum](const std::shared_ptr<clsItem>& item) { return item && item->ItemNum() == ItemNum; });
}

bool clsMonster::UnEquip_Item(Int32 ItemNum) {
    const int pos = FindInventoryPosition(ItemNum);
    if (!pos) return false;
    const auto& item = inventory_.At(pos);
    if (!IsSet(item->Equiped())) return false;
    Remove_Item_Bonuses(*item);
    item->SetEquiped(num::False);
    if (item->CatNum() == 1) weaponDamage_ = 0;
    return true;
}

bool clsMonster::Equip_Item(Int32 ItemNum) {
    const int pos = FindInventoryPosition(ItemNum);
    if (!pos) return false;
    const auto& item = inventory_.At(pos);
    if (IsSet(item->Equiped())) return false;
    for (const auto& other : inventory_)
        if (other != item && IsSet(other->Equiped()) && other->CatNum() == item->CatNum()) return false;
    Add_Item_Bonuses(*item);
    item->SetEquiped(num::True);
    if (item->CatNum() == 1) weaponDamage_ = item->BaseM();
    return true;
}

std::shared_ptr<clsItem> clsMonster::Find_Inventory_Item(Int32 ItemNum) const {
    const int pos = FindInventoryPosition(ItemNum);
    return pos ? inventory_.At(pos) : clsItem::Blank();
}

std::vector<std::shared_ptr<clsItem>> clsMonster::Get_All_Inventory_Item() const { return inventory_.Snapshot(); }

std::shared_ptr<clsItem> clsMonster::Remove_Inventory_Item(Int32 ItemNum) {
    const int pos = FindInventoryPosition(ItemNum);
    if (!pos) return clsItem::Blank();
    const std::shared_ptr<clsItem> item = inventory_.At(pos);
    if (IsSet(item->Equiped())) {
        UnEquip_Item(ItemNum);
        item->SetEquiped(num::False);
    }
    // By position: the item may carry another holder's number by now.
    inventory_.RemoveAt(pos);
    SetInventory_Count(static_cast<Int16>(inventory_.Count()));
    return item;
}

bool clsMonster::Add_Inventory_Item(const std::shared_ptr<clsItem>& objItem) {
    if (!objItem) throw NoObject();
    if (inventory_.Count() >= MaxInventory) return false;
    const Int32 number = NextLocalNumber(inventory_.Empty(), itemCounter_);
    inventory_.Add(objItem, QString::number(number));
    itemCounter_ = number;
    objItem->SetItemNum(number);
    SetInventory_Count(static_cast<Int16>(inventory_.Count()));
    if (IsSet(objItem->Equiped())) Add_Item_Bonuses(*objItem);
    return true;
}

Int16 clsMonster::AttackedBy(Int16 AtkStr) const {
    (void)AtkStr;
    return 0;
}

// --- Statistics --------------------------------------------------------------

void clsMonster::SetHitpoints(num::In32 value) {
    const Int32 v = value;
    hitpoints_ = v;
    if (v <= 0) RaiseDeath();
}

// The monster's own total of equipment modifiers, built up the way the
// character's is; computed whole before it is stored, so an overflow leaves
// the total as it was.
void clsMonster::Add_Item_Bonuses(const clsItem& item) {
    const clsBonus& b = *item.Bonuses();
    clsBonus t = bonuses_.WithItem(b, 1);
    if (b.Intel() > 0) {
        t.SetIntel(num::Add16(t.Intel(), b.Intel()));
        t.SetMana(num::CInt(t.Mana() + (b.Intel() + level_ / 100.0 * b.Intel() * 2.0)));
    }
    if (b.Con() > 0) {
        t.SetCon(num::Add16(t.Con(), b.Con()));
        t.SetHP(num::Add16(t.HP(), b.Con()));
    }
    bonuses_ = t;
}

void clsMonster::Remove_Item_Bonuses(const clsItem& item) {
    const clsBonus& b = *item.Bonuses();
    clsBonus t = bonuses_.WithItem(b, -1);
    if (b.Intel() > 0) {
        t.SetIntel(num::Sub16(t.Intel(), b.Intel()));
        t.SetMana(num::CInt(t.Mana() - (b.Intel() + level_ / 100.0 * b.Intel() * 2.0)));
    }
    if (b.Con() > 0) {
        t.SetCon(num::Sub16(t.Con(), b.Con()));
        t.SetHP(num::Sub16(t.HP(), b.Con()));
    }
    bonuses_ = t;
}

// --- Events ------------------------------------------------------------------

void clsMonster::RaiseDeath() {
    const auto self = weak_from_this().lock();
    if (listener_) listener_->Death(*this);
}

void clsMonster::RaiseMove() {
    const auto self = weak_from_this().lock();
    if (listener_) listener_->Move();
}
