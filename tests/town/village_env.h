#pragma once
// A loaded adventure in a small world for the village's tests: a data file
// with a few shop wares and the apothecary's potions, a character standing
// in the village (room 1) of a three-room map, and the town's services
// installed into a core with no window.
#include "support/test_world.h"
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/exit.h"
#include "support/content_text.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/town_world.h"
#include "town/townservices.h"
#include "town/inventory.h"
#include "town/village.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QStringList>
#include <algorithm>

namespace villagefx {

// Ware types in the order the store keeps them: within a level window the
// last row is the highest-level ware.
enum : Int32 { Amulet = 1, Wand = 2, Club = 3, Knife = 4, Cap = 5, Axe = 6, Plate = 7 };

inline QMap<QString, QString> Content() {
    using contenttext::ItemType;
    const auto make = [](int type, const char* name, int cat, int level, int worth) {
        ItemType t{};
        t.type = type;
        t.name = QString::fromLatin1(name);
        t.cat = cat;
        t.level = level;
        t.worth = worth;
        t.prefix = 1;
        t.suffix = 1;
        return t;
    };
    const auto ware = [&make](int type, const char* name, int cat, int level, int worth, bool unique = false) {
        ItemType t = make(type, name, cat, level, worth);
        t.unique = unique;
        return t;
    };
    const auto potion = [&make](int type, const char* name, int worth, int effect) {
        ItemType t = make(type, name, 0, 999, worth);
        t.useEffect = effect;
        t.useAmount = 20;
        t.useCharge = 1;
        t.useMsg = QStringLiteral("Ah.");
        return t;
    };
    ItemType wand = make(Wand, "Wand", 0, 1, 50);
    wand.useEffect = 1;
    wand.useAmount = 10;
    wand.useMsg = QStringLiteral("Zap.");
    const ItemType types[] = {
        ware(Amulet, "Amulet", 2, 1, 900, true), wand, ware(Club, "Club", 1, 1, 28), ware(Knife, "Knife", 1, 2, 15),
        ware(Cap, "Cap", 2, 3, 40), ware(Axe, "Axe", 1, 10, 90), ware(Plate, "Plate", 2, 20, 300),
    };
    QString items;
    for (const ItemType& t : types) items += contenttext::ItemTypeText(t) + QLatin1Char('\n');
    // Every potion of the apothecary's table, named by its label and worth its price.
    for (const village::Potion& p : contentrows::kPotions)
        items += contenttext::ItemTypeText(potion(p.type, p.Label(), p.price, 1)) + QLatin1Char('\n');
    return {{QStringLiteral("Item_Type"), items},
            {QStringLiteral("Item_Category"),
             QStringLiteral("Cat_Num: 0\nCat_Name: Miscellaneous\n\nCat_Num: 1\nCat_Name: Weapon\n\n"
                            "Cat_Num: 2\nCat_Name: Armor\n")},
            {QStringLiteral("Attribute"), QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 999\nWorth: 0\n")}};
}

// The draws of one ware made by the data store: no unique roll, the row,
// no magic roll.
inline void PushWare(ScriptedRandomSource& r, float row) { r.Push({0.5f, 0.5f, row, 0.99f}); }

class VillageTest : public ::testing::Test, public TownWorld {
protected:
    VillageTest() : TownWorld(Content()) {}

    void SetUp() override {
        db = &fx.Open();
        SetRandomSource(&random);
        CurrentDungeon = 2;
        Location = 0;
        player = std::make_shared<clsPlayer>();
        player->SetPlayerNum(1);
        player->SetPlayerName(QStringLiteral("Brom"));
        player->SetLevel(10);
        player->SetStren(10);
        player->SetCon(10);
        player->SetIntel(10);
        player->SetWisdom(10);
        player->SetDex(10);
        player->Refresh_Stats();
        player->SetHitpoints(1);
        CurrentPlayer() = player;
        db->Player_Update(player);
        InstallTown();
        core.BuildMap = [this](Int32) {
            Make_Test_Rooms(2);
            MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
            MapRooms[1]->Exits()->Add(QStringLiteral("North"), MapRooms[2]);
            MapRooms[2]->Exits()->Add(QStringLiteral("South"), MapRooms[1]);
            player->SetRoom(MapRooms[0]);
        };
    }
    void TearDown() override {
        if (core.Loaded()) core.Form_Unload();
        LeaveTown();
    }

    void Load(Int32 dungeon = 2) {
        CurrentDungeon = dungeon;
        core.Form_Load();
        ClearLog();
    }
    // Walks to a room by its exit (the move handler sets the location).
    void Walk(const QString& dir) { player->Move(dir); }
    void Click(const char* handler, Int16 index = 0) { core.Fire(QString::fromLatin1(handler), QStringLiteral("Click"), index); }
    void Choose(const char* option, int i) {
        for (int k = 0; k < std::max(8, village::PotionCount); ++k)
            controls.SetValue(Ctl(QString::fromLatin1(option), k), 0);
        controls.SetValue(Ctl(QString::fromLatin1(option), i), -1);
    }
    void SetPurse(Int32 gold, Int32 bank) {
        player->SetGold(gold);
        player->SetBankGold(bank);
    }

    clsBMDB* db = nullptr;
};

}  // namespace villagefx
