#include "town/installtown.h"

#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "town/inventory.h"

void InstallTownServices() { InstallTownServices(Adventure()); }

void InstallTownServices(AdventureCore& core) {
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
}
