/*
 * Plugs the town's rules into the adventure: the inventory and magic cores are each given the
 * adventure core, then the shared services get hooks and control handlers that reach those cores,
 * and the village installs its own. Each hook and handler calls its core's accessor at the moment
 * it runs instead of holding an object, so it acts on whatever instance that accessor returns
 * then.
 */
#include "town/townservices.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "town/inventory.h"
#include "town/magic.h"
#include "town/town_internal.h"
#include "town/village.h"

namespace {
// The spell bar, the temple's spell page and the mantra buttons.
void InstallMagic(AdventureCore& core) {
    // The core is set here, before this function installs any magic hook or handler.
    Magic().SetCore(&core);
    AdventureServices& s = Services();
    s.Fill_Spell_Combos = [] { Magic().Fill_Spell_Combos(); };
    // Handle picks its overload from the member's signature, so a member that takes an Int16
    // receives the control's index and any other member ignores it.
    town::Handle(handler::cmbSpell_Click, &Magic, &MagicCore::cmbSpell_Click);
    town::Handle(handler::cmdSpell_Click, &Magic, &MagicCore::cmdSpell_Click);
    town::Handle(handler::cmdMantra_Click, &Magic, &MagicCore::cmdMantra_Click);
    town::Handle(handler::cmdMantraDown_Click, &Magic, &MagicCore::cmdMantraDown_Click);
    town::Handle(handler::cmdMantraUP_Click, &Magic, &MagicCore::cmdMantraUP_Click);
    town::Handle(handler::timSpell_Timer, &Magic, &MagicCore::timSpell_Timer);
    town::Handle(handler::lstSpellTrain_Click, &Magic, &MagicCore::lstSpellTrain_Click);
    town::Handle(handler::cmdLearnSpell_Click, &Magic, &MagicCore::cmdLearnSpell_Click);
    // Every entry into the temple rebuilds its spell page.
    Village().Fill_Learnable_Spells = [] { Magic().Fill_Learnable_Spells(); };
}
}  // namespace

void InstallTownRules(AdventureCore& core) {
    InventoryCore& inv = Inventory();
    inv.SetCore(&core);
    AdventureServices& s = Services();
    // These two hooks hand the inventory's result back to whoever calls the service.
    s.Add_Player_Item = [](const std::shared_ptr<clsItem>& item) { return Inventory().Add_Player_Item(item); };
    s.Remove_Player_Item = [](Int32 ItemNum) { return Inventory().Remove_Player_Item(ItemNum); };
    s.Reload_All = [] { Inventory().Reload_All(); };
    s.Fill_Inventory_Filter = [] { Inventory().Fill_Inventory_Filter(); };

    town::Handle(handler::cmbInvFilter_Click, &Inventory, &InventoryCore::cmbInvFilter_Click);
    town::Handle(handler::lstInv_Click, &Inventory, &InventoryCore::lstInv_Click);
    town::Handle(handler::lstInv_DblClick, &Inventory, &InventoryCore::lstInv_DblClick);
    town::Handle(handler::cmdEquip_Click, &Inventory, &InventoryCore::cmdEquip_Click);
    town::Handle(handler::cmdDrop_Click, &Inventory, &InventoryCore::cmdDrop_Click);
    town::Handle(handler::cmdGive_Click, &Inventory, &InventoryCore::cmdGive_Click);
    town::Handle(handler::cmdUse_Click, &Inventory, &InventoryCore::cmdUse_Click);
    town::Handle(handler::lstUseable_DblClick, &Inventory, &InventoryCore::lstUseable_DblClick);
    town::Handle(handler::lstUseable_MouseMove, &Inventory, &InventoryCore::lstUseable_MouseMove);

    // Magic also sets the village's Fill_Learnable_Spells hook, so the temple's spell page is
    // filled by the magic core.
    InstallMagic(core);

    // --- the village: places, shop, pub, temple, bank ---
    InstallVillageServices(core);
}
