#include "town/townservices.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "town/inventory.h"
#include "town/magic.h"
#include "town/village.h"

namespace {
// The spell bar, the temple's spell page and the mantra buttons.
void InstallMagic(AdventureCore& core) {
    Magic().SetCore(&core);
    AdventureServices& s = Services();
    s.Fill_Spell_Combos = [] { Magic().Fill_Spell_Combos(); };
    auto indexed = [&s](QLatin1String key, void (MagicCore::*run)(Int16)) {
        s.Handlers[key] = [run](Int16 Index) { (Magic().*run)(Index); };
    };
    indexed(handler::cmbSpell_Click, &MagicCore::cmbSpell_Click);
    indexed(handler::cmdSpell_Click, &MagicCore::cmdSpell_Click);
    indexed(handler::cmdMantra_Click, &MagicCore::cmdMantra_Click);
    indexed(handler::cmdMantraDown_Click, &MagicCore::cmdMantraDown_Click);
    indexed(handler::cmdMantraUP_Click, &MagicCore::cmdMantraUP_Click);
    auto plain = [&s](QLatin1String key, void (MagicCore::*run)()) {
        s.Handlers[key] = [run](Int16) { (Magic().*run)(); };
    };
    plain(handler::timSpell_Timer, &MagicCore::timSpell_Timer);
    plain(handler::lstSpellTrain_Click, &MagicCore::lstSpellTrain_Click);
    plain(handler::cmdLearnSpell_Click, &MagicCore::cmdLearnSpell_Click);
    // Every entry into the temple rebuilds its spell page.
    Village().Fill_Learnable_Spells = [] { Magic().Fill_Learnable_Spells(); };
}
}  // namespace

void InstallTownRules(AdventureCore& core) {
    InventoryCore& inv = Inventory();
    inv.SetCore(&core);
    AdventureServices& s = Services();
    s.Add_Player_Item = [](const std::shared_ptr<clsItem>& item) { return Inventory().Add_Player_Item(item); };
    s.Remove_Player_Item = [](Int32 ItemNum) { return Inventory().Remove_Player_Item(ItemNum); };
    s.Reload_All = [] { Inventory().Reload_All(); };
    s.Fill_Inventory_Filter = [] { Inventory().Fill_Inventory_Filter(); };

    auto on = [&s](QLatin1String key, void (InventoryCore::*run)()) {
        s.Handlers[key] = [run](Int16) { (Inventory().*run)(); };
    };
    on(handler::cmbInvFilter_Click, &InventoryCore::cmbInvFilter_Click);
    on(handler::lstInv_Click, &InventoryCore::lstInv_Click);
    on(handler::lstInv_DblClick, &InventoryCore::lstInv_DblClick);
    on(handler::cmdEquip_Click, &InventoryCore::cmdEquip_Click);
    on(handler::cmdDrop_Click, &InventoryCore::cmdDrop_Click);
    on(handler::cmdGive_Click, &InventoryCore::cmdGive_Click);
    on(handler::cmdUse_Click, &InventoryCore::cmdUse_Click);
    on(handler::lstUseable_DblClick, &InventoryCore::lstUseable_DblClick);
    s.Handlers[handler::lstUseable_MouseMove] = [](Int16 row) { Inventory().lstUseable_MouseMove(row); };

    InstallMagic(core);

    // --- the village: places, shop, pub, temple, bank ---
    InstallVillageServices(core);
}
