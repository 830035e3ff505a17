#pragma once
// The data store's record sets, for tests that look at what a member left in
// them or plant a state another member must not depend on.
#include "datastore/bmdb.h"

struct DataStorePeek {
    explicit DataStorePeek(clsBMDB& db)
        : rsItem(db.rsItem),
          rsPlayer(db.rsPlayer),
          rsItemType(db.rsItemType),
          rsItemCategory(db.rsItemCategory),
          rsAttribute(db.rsAttribute),
          rsEffects(db.rsEffects),
          rsStat(db.rsStat),
          rsMonsters(db.rsMonsters),
          rsDungeon(db.rsDungeon),
          rsSpells(db.rsSpells),
          rsPlayerSpells(db.rsPlayerSpells),
          rsPlayerSettings(db.rsPlayerSettings),
          rsTradeItems(db.rsTradeItems) {}

    // All thirteen, with their table names, in the order the store opens them.
    std::vector<std::pair<const char*, Recordset*>> All() {
        return {{"Item", &rsItem},           {"Player", &rsPlayer},
                {"Item_Type", &rsItemType},  {"Item_Category", &rsItemCategory},
                {"Attribute", &rsAttribute}, {"Effects", &rsEffects},
                {"Stat", &rsStat},           {"Monsters", &rsMonsters},
                {"Dungeon", &rsDungeon},     {"Spells", &rsSpells},
                {"player_spells", &rsPlayerSpells}, {"player_settings", &rsPlayerSettings},
                {"tradeitems", &rsTradeItems}};
    }

    Recordset& rsItem;
    Recordset& rsPlayer;
    Recordset& rsItemType;
    Recordset& rsItemCategory;
    Recordset& rsAttribute;
    Recordset& rsEffects;
    Recordset& rsStat;
    Recordset& rsMonsters;
    Recordset& rsDungeon;
    Recordset& rsSpells;
    Recordset& rsPlayerSpells;
    Recordset& rsPlayerSettings;
    Recordset& rsTradeItems;
};
