// The two store operations and the inventory page.
#include "town/inventory.h"

#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/room.h"
#include "model/variantconv.h"

#include <algorithm>
#include <vector>

namespace {
const QString kInv = QStringLiteral("lstInv");
const QString kUseable = QStringLiteral("lstUseable");
const QString kFilter = QStringLiteral("cmbInvFilter");
const QString kInfo = QStringLiteral("txtItemInfo");
const QString kEquip = QStringLiteral("cmdEquip");
const QString kMonsters = QStringLiteral("cmbMonsters");
const QString kEquipedMark = QStringLiteral(" (Equiped)");

clsBMDB& Db() {
    if (!GameDB) throw BMError::ObjectVariableNotSet();
    return *GameDB;
}

std::shared_ptr<clsPlayer> Player() {
    const std::shared_ptr<clsPlayer>& p = CurrentPlayer();
    if (!p) throw BMError::ObjectVariableNotSet();
    return p;
}
}  // namespace

InventoryCore& Inventory() {
    static InventoryCore core;
    return core;
}

void InventoryCore::Print(const QString& text, Int32 color) {
    if (view_) view_->Display(text, color);
}

// ---- store operations ---------------------------------------------------

Int32 InventoryCore::Add_Player_Item(const std::shared_ptr<clsItem>& item) {
    std::shared_ptr<clsPlayer> player;
    Int32 stored = -1;
    bool newRow = false;
    std::shared_ptr<clsItem> loaded;
    bool added = false;
    try {
        player = Player();
        if (!item) throw BMError::ObjectVariableNotSet();
        if (player->Inventory_Count() >= num::Add16(player->AdjStr(), 20)) return -2;
        const Int32 before = item->ItemNum();
        stored = Db().Item_Update(item, player);
        if (stored == -1) return -1;
        newRow = stored != before;
        FaultPoint("Add_Player_Item.stored");
        loaded = Db().Item_Get(stored, player);
        if (!loaded) throw BMError::ObjectVariableNotSet();
        if (!player->Add_Inventory_Item(loaded, false)) {
            // Only a limit the test above did not see refuses here: the row
            // must not outlive the refusal.
            if (newRow) Db().Item_Delete(stored, player);
            return -2;
        }
        added = true;
        if (view_) Reload_All();
        return stored;
    } catch (const std::exception& e) {
        // All or nothing: a row stored for an item the character does not
        // get would come back with the next load.
        if (player && loaded && player->Find_Inventory_Item(stored) == loaded) {
            // Modifiers that never went on must not be taken off.
            if (!added) loaded->SetEquiped(num::False);
            try {
                player->Remove_Inventory_Item(stored);
            } catch (const BMError&) {
                loaded->SetEquiped(num::False);
                player->Remove_Inventory_Item(stored);
            }
        }
        if (player && newRow && GameDB) GameDB->Item_Delete(stored, player);
        if (const auto* bm = dynamic_cast<const BMError*>(&e))
            clsBMDB::ReportError(*bm);
        else
            MsgBox(QString::fromLocal8Bit(e.what()));
        try {
            if (view_) Reload_All();
        } catch (const std::exception&) {
            // The lists stay as they were; the inventory is already right.
        }
        return -1;
    }
}

bool InventoryCore::Remove_Player_Item(Int32 ItemNum) {
    const std::shared_ptr<clsPlayer> player = Player();
    const std::shared_ptr<clsItem> item = player->Remove_Inventory_Item(ItemNum);
    if (item->ItemNum() == -1) return false;
    Db().Item_Delete(ItemNum, player);
    Remove_From_List(kInv, ItemNum);
    Remove_From_List(kUseable, ItemNum);
    return true;
}

void InventoryCore::Remove_From_List(const QString& list, Int32 ItemNum) {
    if (!view_) return;
    IInventoryView& v = *view_;
    const int count = v.ListCount(list);
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (v.ListData(list, i) == ItemNum) {
            index = i;
            break;
        }
    if (index >= 0) {
        v.ListRemoveAt(list, index);
        const int remaining = count - 1;
        // The neighbour the classic list helper selects.
        if (remaining == 0)
            v.SetListIndex(list, -1);
        else if (index == 0)
            v.SetListIndex(list, 0);
        else if (index == count - 1)
            v.SetListIndex(list, remaining - 1);
        else
            v.SetListIndex(list, index - 1);
    }
    if (v.ListCount(list) == 0) {
        v.ListAdd(list, QStringLiteral("Nothing"), -1);
        v.SetListIndex(list, 0);
    }
    // A new selection of the inventory list is a click on it.
    if (list == kInv && index >= 0) lstInv_Click();
}

// ---- inventory page -----------------------------------------------------

void InventoryCore::Fill_Inventory_Filter() {
    if (!view_) return;
    struct Entry {
        QString text;
        Int32 data;
    };
    std::vector<Entry> entries = {{QStringLiteral("All Items"), inv::FilterAll},
                                  {QStringLiteral("Useable"), inv::FilterUseable}};
    const QString cats = Db().Get_All_Categories();
    const QString bar = QStringLiteral("|");
    for (int16_t k = 1;; ++k) {
        const QString name = mdlPublic::Get_Field(cats, static_cast<int16_t>(2 * k), bar);
        if (name == QStringLiteral("empty string")) break;
        entries.push_back({name, conv::CLng(QVariant(mdlPublic::Get_Field(cats, static_cast<int16_t>(2 * k - 1), bar)))});
    }
    // The filter list keeps its entries in alphabetical order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    view_->ListClear(kFilter);
    for (const Entry& e : entries) view_->ListAdd(kFilter, e.text, e.data);
    view_->SetListIndex(kFilter, 0);
    cmbInvFilter_Click();
}

Int32 InventoryCore::SelectedFilter() const {
    const int i = view_->ListIndex(kFilter);
    // Before the filter is filled every item shows.
    return i < 0 ? inv::FilterAll : view_->ListData(kFilter, i);
}

void InventoryCore::Reload_All() {
    if (!view_) return;
    IInventoryView& v = *view_;
    v.ListClear(kInv);
    v.ListClear(kUseable);
    const std::shared_ptr<clsPlayer> player = Player();
    if (player->Inventory_Count() != 0) {
        for (const std::shared_ptr<clsItem>& item : player->Get_All_Inventory_Item()) {
            const Int32 code = SelectedFilter();
            if ((code == inv::FilterUseable && item->Useable() == num::True) || item->CatNum() == code ||
                code == inv::FilterAll) {
                v.ListAdd(kInv, item->LongName(), item->ItemNum());
                if (item->Equiped() == num::True) {
                    const int last = v.ListCount(kInv) - 1;
                    v.SetListText(kInv, last, v.ListText(kInv, last) + kEquipedMark);
                }
            }
            if (item->Useable() == num::True) v.ListAdd(kUseable, item->LongName(), item->ItemNum());
        }
    }
    if (v.ListCount(kInv) == 0) v.ListAdd(kInv, QStringLiteral("None"), -1);
    if (v.ListCount(kUseable) == 0) v.ListAdd(kUseable, QStringLiteral("None"), -1);
    v.SetListIndex(kInv, -1);
    v.SetListIndex(kUseable, -1);
}

void InventoryCore::lstInv_Click() {
    if (!view_) return;
    IInventoryView& v = *view_;
    const int index = v.ListIndex(kInv);
    if (index < 0) return;
    const Int32 data = v.ListData(kInv, index);
    if (data == -1) {
        v.SetText(kInfo, QString());
        return;
    }
    const std::shared_ptr<clsItem> item = Player()->Find_Inventory_Item(data);
    if (item->ItemNum() == -1) {
        v.SetText(kInfo, QStringLiteral("Error retrieving item information."));
        return;
    }
    const QString category = Db().Get_Category(num::CInt(item->CatNum()));
    v.SetText(kEquip, item->Equiped() == num::True ? QStringLiteral("Unequip") : QStringLiteral("Equip"));
    v.SetText(kInfo, Item_Info_Text(*item, category));
}

void InventoryCore::cmdEquip_Click() {
    if (!view_) return;
    IInventoryView& v = *view_;
    const int index = v.ListIndex(kInv);
    if (index < 0) {
        Print(QStringLiteral("Select an item to equip."), inv::White);
        return;
    }
    const Int32 data = v.ListData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsPlayer> player = Player();
    if (v.Text(kEquip) == QStringLiteral("Equip")) {
        switch (player->Equip_Item(data)) {
        case 1:
            Db().Item_Update(player->Find_Inventory_Item(data), player);
            v.SetListText(kInv, index, v.ListText(kInv, index) + kEquipedMark);
            v.SetText(kEquip, QStringLiteral("Unequip"));
            v.Show_Character_Stats();
            break;
        case 2: Print(QStringLiteral("You cannot equip a this item."), inv::White); break;
        case 3: Print(QStringLiteral("This item is too powerful for you to use."), inv::White); break;
        default:
            Print(QStringLiteral("An item of this type is already equiped."), inv::White);
            v.SetText(kEquip, QStringLiteral("Equip"));
            break;
        }
        return;
    }
    if (player->UnEquip_Item(data)) {
        const std::shared_ptr<clsItem> item = player->Find_Inventory_Item(data);
        Db().Item_Update(item, player);
        v.SetListText(kInv, index, item->LongName());
        v.SetText(kEquip, QStringLiteral("Equip"));
        v.Show_Character_Stats();
    } else {
        Print(QStringLiteral("Item is not equiped."), inv::White);
        v.SetText(kEquip, QStringLiteral("Equip"));
    }
}

void InventoryCore::cmdDrop_Click() {
    if (!view_) return;
    IInventoryView& v = *view_;
    const int index = v.ListIndex(kInv);
    if (index < 0) {
        Print(QStringLiteral("Select an item to drop."), inv::White);
        return;
    }
    const Int32 data = v.ListData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsItem> item = Player()->Find_Inventory_Item(data);
    if (Remove_Player_Item(data)) {
        Print(QStringLiteral("You drop a ") + item->LongName() + QStringLiteral(" on the ground."), Color_GetItem);
        v.Add_Room_Item(item);
    }
    v.Show_Character_Stats();
}

void InventoryCore::cmdGive_Click() {
    if (!view_) return;
    IInventoryView& v = *view_;
    const std::shared_ptr<clsPlayer> player = Player();
    const int index = v.ListIndex(kInv);
    if (index < 0) {
        Print(QStringLiteral("Select an item to give away."), inv::White);
        return;
    }
    if (player->Monster() && player->Monster()->MonsterNum() != -1) {
        Print(QStringLiteral("You cannot carry on give anything away while in combat."), inv::White);
        return;
    }
    const int who = v.ListIndex(kMonsters);
    if (who < 0) {
        Print(QStringLiteral("Who do you want to give something to?"), inv::Green);
        return;
    }
    const Int32 monsterNum = v.ListData(kMonsters, who);
    if (monsterNum == -1) {
        Print(QStringLiteral("There is no one here to give anything to."), inv::White);
        return;
    }
    const std::shared_ptr<clsRoom> room = player->Room();
    if (!room) throw BMError::ObjectVariableNotSet();
    const std::shared_ptr<clsMonster> npc = room->Monster_Get_Num(monsterNum);
    if (npc->NPC() == 0) {
        Print(QStringLiteral("I wouldn't give that to the ") + npc->MonsterName() + QStringLiteral("."), inv::White);
        return;
    }
    const Int32 data = v.ListData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsItem> item = player->Find_Inventory_Item(data);
    if (giveHook_) giveHook_(npc, item, static_cast<Int16>(index));
}

Int16 List_Row_At(double y, double lineHeight, int topIndex) {
    return num::CInt(num::IDiv(y, lineHeight) + static_cast<double>(topIndex));
}

void InventoryCore::lstUseable_MouseMove(double y, double lineHeight, int topIndex) {
    if (!view_) return;
    const Int16 row = List_Row_At(y, lineHeight, topIndex);
    view_->SetToolTip(kUseable, row >= 0 && row < view_->ListCount(kUseable) ? view_->ListText(kUseable, row) : QString());
}
