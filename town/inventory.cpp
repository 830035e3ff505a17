// The two store operations and the inventory page.
#include "town/inventory.h"

#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "datastore/faultpoint.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/room.h"
#include "model/variantconv.h"
#include "town/town_internal.h"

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

using town::Db;
using town::Player;
}  // namespace

InventoryCore& Inventory() {
    static InventoryCore core;
    return core;
}

void ResetTownState() { Inventory() = InventoryCore{}; }

void InventoryCore::Print(const QString& text, Int32 color) {
    if (core_) core_->Display(text, color);
}

// ---- actions that change what the character owns -------------------------

OwnedAction::OwnedAction(const std::shared_ptr<clsPlayer>& player) : player_(player) {
    if (!player_) throw BMError::ObjectVariableNotSet();
    gold_ = player_->Gold();
    bankGold_ = player_->BankGold();
    exp_ = player_->Exp();
    guildExp_ = player_->GuildExp();
    level_ = player_->Level();
    for (const auto& item : player_->Get_All_Inventory_Item())
        items_.push_back({item, item->Equiped(), item->Use_Charge()});
    if (GameDB) change_ = std::make_unique<clsBMDB::OwnedChange>(*GameDB);
}

OwnedAction::~OwnedAction() {
    if (saved_) return;
    // The file is rolled back first, so that the lists rebuilt below show
    // what it holds.
    change_.reset();
    try {
        Restore();
    } catch (const std::exception&) {
        // What could not be put back stays as the action left it; the file
        // holds the state before.
    }
}

bool OwnedAction::Save() {
    if (saved_) return true;
    if (change_ && !change_->Save(player_)) return false;
    saved_ = true;
    return true;
}

bool OwnedAction::Commit() {
    if (saved_) return true;
    if (change_ && !change_->Commit()) return false;
    saved_ = true;
    return true;
}

void OwnedAction::Restore() {
    const auto held = [this](const std::shared_ptr<clsItem>& item) {
        return std::any_of(items_.begin(), items_.end(), [&item](const Held& e) { return e.item == item; });
    };
    bool changed = false;
    for (const auto& item : player_->Get_All_Inventory_Item()) {
        if (held(item)) continue;
        player_->Remove_Inventory_Item(item->ItemNum());
        changed = true;
    }
    for (const Held& h : items_) {
        if (h.item->Use_Charge() != h.charge) {
            h.item->SetUse_Charge(h.charge);
            changed = true;
        }
        if (player_->Find_Inventory_Item(h.item->ItemNum()) == h.item) continue;
        // Taken out, it was unequipped: worn again as it was.
        h.item->SetEquiped(h.equiped);
        player_->Add_Inventory_Item(h.item, true);
        changed = true;
    }
    if (player_->Level() != level_ || player_->Exp() != exp_) {
        // A level the action gained goes with its experience.
        player_->SetLevel(level_);
        player_->SetExp(exp_);
        changed = true;
    }
    player_->SetGuildExp(guildExp_);
    player_->SetGold(gold_);
    player_->SetBankGold(bankGold_);
    if (changed) player_->Refresh_Stats();
    if (changed && Inventory().Core() && CurrentPlayer() == player_) Inventory().Reload_All();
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
        if (player->Inventory_Count() >= rules::CarryLimit(player->AdjStr())) return -2;
        const Int32 before = item->ItemNum();
        // An item that enters the pack never takes over the row of one that
        // is carried (a sold item bought back after its number went to an
        // item bought since): it gets a row of its own.
        std::shared_ptr<clsItem> entering = item;
        if (const auto holder = player->Find_Inventory_Item(before);
            before > 0 && holder->ItemNum() == before && holder != item) {
            entering = std::make_shared<clsItem>(*item);
            entering->SetItemNum(-1);
        }
        stored = Db().Item_Update(entering, player);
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
        if (core_) Reload_All();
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
            if (core_) Reload_All();
        } catch (const std::exception&) {
            // The lists stay as they were; the inventory is already right.
        }
        return -1;
    }
}

bool InventoryCore::Remove_Player_Item(Int32 ItemNum) {
    const std::shared_ptr<clsPlayer> player = Player();
    const std::shared_ptr<clsItem> item = player->Find_Inventory_Item(ItemNum);
    if (item->ItemNum() == -1) return false;
    // The row goes first: a delete the file refuses leaves the item carried,
    // as it was, and the action that wanted it gone fails. A refusal the
    // store has told in plain words (a full disk) is not told again.
    const PlainWordsWatch told;
    if (!Db().Item_Delete(ItemNum, player)) {
        if (!told.Told()) Refused(item->LongName());
        return false;
    }
    FaultPoint("Remove_Player_Item.deleted");
    player->Remove_Inventory_Item(ItemNum);
    Remove_From_List(kInv, ItemNum);
    Remove_From_List(kUseable, ItemNum);
    return true;
}

void InventoryCore::Refused(const QString& itemName) {
    const QString line = QStringLiteral("The data file refused the change: your ") + itemName +
                         QStringLiteral(" stays with you and nothing happened.");
    if (core_)
        Print(line, inv::Red);
    else
        MsgBox(line);
}

void InventoryCore::Remove_From_List(const QString& list, Int32 ItemNum) {
    if (!core_) return;
    ControlModel& c = core_->Controls();
    const int index = c.FindItemData(list, ItemNum);
    // A new selection of the inventory list runs its click.
    if (index >= 0) c.RemoveWithReselect(list, index);
    if (c.ListCount(list) == 0) {
        c.AddItem(list, QStringLiteral("Nothing"), -1);
        c.SetListIndex(list, 0);
    }
}

bool InventoryCore::Stored(const std::shared_ptr<clsItem>& item) {
    // A carried item is written over its own row. When that row had gone
    // from the file the item was stored under a new number: the character's
    // save puts every carried item back under its own number (and drops the
    // new row).
    const Int32 n = Db().Item_Update(item, Player());
    if (n == -1) return false;
    return n == item->ItemNum() || Db().Player_Update(Player()) != -1;
}

// ---- inventory page -----------------------------------------------------

void InventoryCore::Fill_Inventory_Filter() {
    if (!core_) return;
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
    ControlModel& c = core_->Controls();
    c.Clear(kFilter);
    for (const Entry& e : entries) c.AddItem(kFilter, e.text, e.data);
    // The selection raises the filter's click, which fills both lists.
    c.SetListIndex(kFilter, 0);
}

Int32 InventoryCore::SelectedFilter() const {
    // Before the filter is filled every item shows.
    return core_->Controls().SelectedData(kFilter, inv::FilterAll);
}

void InventoryCore::Reload_All() {
    if (!core_) return;
    ControlModel& c = core_->Controls();
    town::ClearListAndPane(c, kInv, kInfo);
    c.Clear(kUseable);
    const std::shared_ptr<clsPlayer> player = Player();
    if (player->Inventory_Count() != 0) {
        for (const std::shared_ptr<clsItem>& item : player->Get_All_Inventory_Item()) {
            const Int32 code = SelectedFilter();
            if ((code == inv::FilterUseable && item->Useable() == num::True) || item->CatNum() == code ||
                code == inv::FilterAll) {
                const int line = c.AddItem(kInv, item->LongName(), item->ItemNum());
                if (item->Equiped() == num::True) c.SetList(kInv, line, c.List(kInv, line) + kEquipedMark);
            }
            if (item->Useable() == num::True) c.AddItem(kUseable, item->LongName(), item->ItemNum());
        }
    }
    // Cleared lists keep no selection.
    if (c.ListCount(kInv) == 0) c.AddItem(kInv, QStringLiteral("None"), -1);
    if (c.ListCount(kUseable) == 0) c.AddItem(kUseable, QStringLiteral("None"), -1);
}

void InventoryCore::lstInv_Click() {
    if (!core_) return;
    ControlModel& v = core_->Controls();
    const int index = v.ListIndex(kInv);
    if (index < 0) return;
    const Int32 data = v.ItemData(kInv, index);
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
    if (!core_) return;
    ControlModel& v = core_->Controls();
    const int index = v.ListIndex(kInv);
    if (index < 0) {
        Print(QStringLiteral("Select an item to equip."), inv::White);
        return;
    }
    const Int32 data = v.ItemData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsPlayer> player = Player();
    if (v.Caption(kEquip) == QStringLiteral("Equip")) {
        switch (player->Equip_Item(data)) {
        case 1:
            // Not stored, the item is taken off again (the store's box told why).
            if (!Stored(player->Find_Inventory_Item(data))) {
                player->UnEquip_Item(data);
                core_->Show_Character_Stats();
                return;
            }
            v.SetList(kInv, index, v.List(kInv, index) + kEquipedMark);
            v.SetText(kEquip, QStringLiteral("Unequip"));
            core_->Show_Character_Stats();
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
        if (!Stored(item)) {
            player->Equip_Item(data);
            core_->Show_Character_Stats();
            return;
        }
        v.SetList(kInv, index, item->LongName());
        v.SetText(kEquip, QStringLiteral("Equip"));
        core_->Show_Character_Stats();
    } else {
        Print(QStringLiteral("Item is not equiped."), inv::White);
        v.SetText(kEquip, QStringLiteral("Equip"));
    }
}

void InventoryCore::cmdDrop_Click() {
    if (!core_) return;
    ControlModel& v = core_->Controls();
    const int index = v.ListIndex(kInv);
    if (index < 0) {
        Print(QStringLiteral("Select an item to drop."), inv::White);
        return;
    }
    const Int32 data = v.ItemData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsItem> item = Player()->Find_Inventory_Item(data);
    if (Remove_Player_Item(data)) {
        Print(QStringLiteral("You drop a ") + item->LongName() + QStringLiteral(" on the ground."), Color_GetItem);
        core_->Add_Room_Item(item);
    }
    core_->Show_Character_Stats();
}

void InventoryCore::cmdGive_Click() {
    if (!core_) return;
    ControlModel& v = core_->Controls();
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
    const Int32 monsterNum = v.ItemData(kMonsters, who);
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
    const Int32 data = v.ItemData(kInv, index);
    if (data == -1) return;
    const std::shared_ptr<clsItem> item = player->Find_Inventory_Item(data);
    if (giveHook_) giveHook_(npc, item, static_cast<Int16>(index));
}

void InventoryCore::lstUseable_MouseMove(Int16 row) {
    if (!core_) return;
    ControlModel& c = core_->Controls();
    c.SetToolTip(kUseable, row >= 0 && row < c.ListCount(kUseable) ? c.List(kUseable, row) : QString());
}
