#pragma once
// The shop's tests' fixture: a village with three wares in stock.
#include "village_env.h"

namespace shopfx {

using namespace villagefx;

class Shop : public VillageTest {
protected:
    // The stock of a level-3 character in dungeon 5: Club, Knife, a second
    // Club, the unique Amulet, Wand, then six more Clubs.
    void StockThreeWares() {
        player->SetLevel(3);
        random.Push(0.0f);  // 11 draws
        PushWare(random, 0.4f);
        PushWare(random, 0.6f);
        PushWare(random, 0.4f);
        random.Push({0.5f, 0.5f, 0.0f});
        PushWare(random, 0.2f);
        for (int i = 0; i < 6; ++i) PushWare(random, 0.4f);
        Load(5);
        Click("cmdShop");
    }
    Int32 Carried(const QString& name) const {
        for (const auto& it : player->Get_All_Inventory_Item()) if (it->LongName() == name) return it->ItemNum();
        return -1;
    }
};

}  // namespace shopfx
