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
    auto indexed = [&s](const char* key, void (MagicCore::*handler)(Int16)) {
        s.Handlers[QString::fromLatin1(key)] = [handler](Int16 Index) { (Magic().*handler)(Index); };
    };
    indexed("cmbSpell_Click", &MagicCore::cmbSpell_Click);
    indexed("cmdSpell_Click", &MagicCore::cmdSpell_Click);
    indexed("cmdMantra_Click", &MagicCore::cmdMantra_Click);
    indexed("cmdMantraDown_Click", &MagicCore::cmdMantraDown_Click);
    indexed("cmdMantraUP_Click", &MagicCore::cmdMantraUP_Click);
    auto plain = [&s](const char* key, void (MagicCore::*handler)()) {
        s.Handlers[QString::fromLatin1(key)] = [handler](Int16) { (Magic().*handler)(); };
    };
    plain("timSpell_Timer", &MagicCore::timSpell_Timer);
    plain("lstSpellTrain_Click", &MagicCore::lstSpellTrain_Click);
    plain("cmdLearnSpell_Click", &MagicCore::cmdLearnSpell_Click);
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

    auto on = [&s](const char* key, void (InventoryCore::*handler)()) {
        s.Handlers[QString::fromLatin1(key)] = [handler](Int16) { (Inventory().*handler)(); };
    };
    on("cmbInvFilter_Click", &InventoryCore::cmbInvFilter_Click);
    on("lstInv_Click", &InventoryCore::lstInv_Click);
    on("lstInv_DblClick", &InventoryCore::lstInv_DblClick);
    on("cmdEquip_Click", &InventoryCore::cmdEquip_Click);
    on("cmdDrop_Click", &InventoryCore::cmdDrop_Click);
    on("cmdGive_Click", &InventoryCore::cmdGive_Click);
    on("cmdUse_Click", &InventoryCore::cmdUse_Click);
    on("lstUseable_DblClick", &InventoryCore::lstUseable_DblClick);
    s.Handlers[QStringLiteral("lstUseable_MouseMove")] = [](Int16 row) { Inventory().lstUseable_MouseMove(row); };

    InstallMagic(core);

    // --- the village: places, shop, pub, temple, bank ---
    InstallVillageServices(core);
}
