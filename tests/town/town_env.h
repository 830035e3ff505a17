#pragma once
// A small world for the inventory tests: a data file with a few item
// templates, the quest items and creatures, a character and a map of four
// rooms, and a window fake that keeps the lists and the log as plain state.
#include "support/test_world.h"
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/variantconv.h"
#include "support/content_text.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/town_world.h"
#include "town/townservices.h"
#include "town/inventory.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace townfx {

struct Type {
    int num;
    const char* name;
    int cat;
    int level = 1;
    int base = 0;
    int worth = 10;
    int effect = 0;  // Use_Effect; not 0 makes the item usable
    int amount = 0;
    int charge = 0;
};

inline QString TypeText(const Type& t) {
    const QString name = QString::fromUtf8(t.name);
    return contenttext::ItemTypeText({t.num, name, t.cat, t.level, t.worth, t.base, false, 1, 1, t.effect, t.amount,
                                      t.charge, QStringLiteral("Used %1.").arg(name)}) +
           QLatin1Char('\n');
}

// Item types of the tests.
enum : Int32 {
    Sword = 10, Dagger = 11, Cap = 12, Crown = 13, Rock = 14, Flask = 30, Elixir = 31,
    Book = 100250, Page1 = 100251, Page2 = 100252, Page3 = 100253, FullBook = 100254, Key = 100256,
    Locker = 100257, Glasses = 100265, Horn = 100266, Triangle = 100267, Striker = 100268,
};

inline QMap<QString, QString> Content() {
    const Type types[] = {
        {Sword, "Sword", 1, 1, 320, 41},
        {Dagger, "Dagger", 1, 1, 300, 8},
        {Cap, "Cap", 2, 1, 4, 6},
        {Crown, "Crown", 2, 60, 9, 500},
        {Rock, "Rock", 0, 999, 0, 1},
        {Flask, "Flask", 0, 999, 0, 4, 1, 10, 3},
        {Elixir, "Elixir", 0, 999, 0, 4, 1, 10, 999},
        {Book, "Book of Eternals", 0, 999, 0, 0, 102, 0, 1},
        {Page1, "Old Worn Page", 0, 999},
        {Page2, "Crowned Page", 0, 999},
        {Page3, "Stained Page", 0, 999},
        {FullBook, "Completed Book", 0, 999, 0, 0, 103, 0, 1},
        {Key, "Locker Key", 0, 999, 0, 0, 104, 0, 1},
        {Locker, "Large Locker", 0, 999},
        {Glasses, "Glasses", 0, 999, 0, 0, 107, 0, 1},
        {Horn, "Horn", 0, 999, 0, 0, 105, 0, 1},
        {Triangle, "Triangle", 0, 999},
        {Striker, "Striker", 0, 999, 0, 0, 106, 0, 1},
        {100292, "Hourglass", 0, 999},
        {100293, "Cloak", 0, 999},
        {100294, "Scythe", 1, 999, 200},
    };
    QString items;
    for (const Type& t : types) items += TypeText(t);
    QString monsters;
    const std::pair<int, const char*> ms[] = {
        {999998, "Mist Worm"}, {100086, "Death"}, {100064, "Crystal Case"}, {100085, "Whispering Mist"}, {500, "Rat"}};
    for (const auto& [num, name] : ms)
        monsters += QStringLiteral(
                        "Monster_Num: %1\nMonster_Name: %2\nMonster_Desc: A %2.\nNPC: True\nAggro: 0\nAC: 3\n"
                        "Attack: 5\nDamage: 4\nAttack_Speed: 1\nHP: 10\nExp: 10\nGold: 0\nEffect: 0\nAmount: 0\n"
                        "Percent_Effect: 0\nLootDrop: 0\nlootpercent: 0\n\n")
                        .arg(num)
                        .arg(QString::fromUtf8(name));
    QMap<QString, QString> tables = contenttext::SmallItemTables();
    tables.insert(QStringLiteral("Item_Type"), items);
    tables.insert(QStringLiteral("Monsters"), monsters);
    tables.insert(QStringLiteral("Monster_Dungeon"),
                  QStringLiteral("@columns Monster_Num Dungeon_Num\n999998 1\n100086 1\n100064 1\n100085 1\n500 1\n"));
    return tables;
}

// The data file, the character (number 1, level 10, strength 10) standing
// in room 1 of a four-room map whose last room is 3, and an adventure core
// with no window, the town's services installed into it.
class World : public TownWorld {
public:
    World() : TownWorld(Content()), db(fx.Open()) {
        SetRandomSource(&random);
        player = Make_Test_Character();
        CurrentPlayer() = player;
        Make_Test_Rooms(3);
        MapRooms[1]->Exits()->Add(QStringLiteral("North"), MapRooms[2]);
        MapRooms[1]->Exits()->Add(QStringLiteral("South"), MapRooms[0]);
        player->SetRoom(MapRooms[1]);
        InstallTown();
        Inventory().Fill_Inventory_Filter();
    }
    ~World() { LeaveTown(); }

    // Carries an item of the type through the store operation.
    Int32 Give(Int32 type) {
        auto item = db.Item_Make(type, 1, 1);
        EXPECT_TRUE(item) << type;
        return item ? Inventory().Add_Player_Item(item) : -1;
    }
    // Items carried beyond the limit without rows, as a trade brings them.
    void Overload(int n) {
        for (int i = 0; i < n; ++i) {
            auto rock = db.Item_Make(Rock, 1, 1);
            rock->SetItemNum(1000 + player->Inventory_Count());
            player->Add_Inventory_Item(rock, true);
        }
    }
    // A creature of the data file; its making draws twice (gold, hit points).
    std::shared_ptr<clsMonster> Creature(Int32 num) {
        random.Push({0.5f, 0.5f});
        return db.Monster_Get(num, 1);
    }
    std::shared_ptr<clsItem> Carried(Int32 num) const { return player->Find_Inventory_Item(num); }

    // The character's rows as the file holds them: item number and type.
    std::vector<std::pair<Int32, Int32>> Rows() {
        std::vector<std::pair<Int32, Int32>> out;
        const QueryResult r = db.Conn().Query(
            QStringLiteral("SELECT Item_Num, Type_Num FROM Item WHERE Player_Num = 1 ORDER BY Item_Num"));
        for (const auto& v : r.rows) out.emplace_back(conv::CLng(v[0]), conv::CLng(v[1]));
        return out;
    }
    Int32 StoredCharge(Int32 num) {
        const QueryResult r =
            db.Conn().Query(QStringLiteral("SELECT Use_Charge FROM Item WHERE Item_Num = ?"), {num});
        return r.rows.empty() ? -1 : conv::CLng(r.rows[0][0]);
    }

    clsBMDB& db;
};

}  // namespace townfx
