/*
 * Lists what the game's code relies on finding in the content and checks the content for it.
 * GameNeeds gathers the needed key values of Dungeon, Attribute, Item_Type and Monsters, plus the
 * generated dungeons and their room bounds, into a Needs that the Checker holds as needs_.
 * MissingRows tells each needed key that is absent from its table. DungeonFaults holds the
 * generated dungeons' MAXROOMS to those bounds and checks that each one links rooms of every
 * needed Room_Type.
 */
#include "datastore/contentcheck_internal.h"

#include "model/contentrows.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monsterlevels.h"

#include <algorithm>

namespace contentcheck {

// The caller's extra rows go after the dungeons and the attribute none but before the item types
// and creatures. MissingRows tells each table, column and value only once, so the role of its
// first listing is the one shown.
Needs GameNeeds(std::vector<NeededRow> more) {
    Needs n;
    // Every dungeon from 1 through LastDungeon must exist, the fixed last one included.
    for (qint32 d = 1; d <= LastDungeon; ++d)
        n.rows.push_back({QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"), d, QStringLiteral("a dungeon")});
    // Attribute 1 stands for no attribute: every item without a prefix or
    // suffix names it.
    n.rows.push_back({QStringLiteral("Attribute"), QStringLiteral("Att_Num"), 1, QStringLiteral("the attribute none")});
    n.rows.insert(n.rows.end(), more.begin(), more.end());
    for (const contentrows::Needed& item : contentrows::kItemTypes)
        n.rows.push_back({QStringLiteral("Item_Type"), QStringLiteral("Type_Num"), item.number,
                          QString::fromLatin1(item.role)});
    for (const monsterlevels::Made& m : monsterlevels::kMade)
        n.rows.push_back({QStringLiteral("Monsters"), QStringLiteral("Monster_Num"), m.row,
                          QStringLiteral("a creature its code makes at level %1").arg(m.level)});
    // The last dungeon is a fixed map; every other one is generated, with
    // room descriptions by the number of exits (1 to 4) and the village's (5).
    for (qint32 d = 1; d < LastDungeon; ++d) n.generatedDungeons.push_back(d);
    n.leastRooms = rules::kLeastRooms;
    n.mostRooms = rules::kMostRooms;
    n.roomTypes = {1, 2, 3, 4, 5};
    return n;
}

namespace parts {

void Checker::MissingRows() {
    QSet<QString> asked;
    for (const NeededRow& n : needs_.rows) {
        if (!Read(n.table)) continue;  // its missing columns are told
        // The id joins table, column and value, so a Dungeon_Num of 3 needed twice gives one id
        // and one fault at most.
        const QString id = Id(n.table, n.column) + QLatin1Char('=') + QString::number(n.value);
        if (asked.contains(id)) continue;
        asked.insert(id);
        // A value missing from the column's keys gives a single fault that names the column, the
        // value and the role of the first need that asked for it.
        if (!Keys(n.table, n.column).contains(n.value))
            Add(Fault{n.table, 0, QStringLiteral("%1 %2").arg(n.column).arg(n.value), QString(),
                      QStringLiteral(", which the game needs as %1").arg(n.role)});
    }
}

void Checker::DungeonFaults() {
    // Without generated dungeons there is nothing to check, not even the room links.
    if (needs_.generatedDungeons.empty()) return;
    const auto& numbers = Column(QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"));
    const auto& maxRooms = Column(QStringLiteral("Dungeon"), QStringLiteral("MAXROOMS"));
    for (const std::size_t i : SoundRows("Dungeon")) {
        // Only the sound rows of generated dungeons are held to the room bounds, so the fixed last
        // dungeon's MAXROOMS is not checked here.
        if (std::find(needs_.generatedDungeons.begin(), needs_.generatedDungeons.end(), numbers[i]) ==
            needs_.generatedDungeons.end())
            continue;
        const QString key = QStringLiteral("Dungeon_Num %1").arg(numbers[i]);
        // While leastRooms is at most mostRooms, this test and the next exclude each other, so a
        // row gets at most one MAXROOMS fault.
        if (maxRooms[i] < needs_.leastRooms)
            Add(At("Dungeon", i, key, "MAXROOMS",
                   QStringLiteral("holds %1, where a dungeon needs at least %2 rooms")
                       .arg(maxRooms[i])
                       .arg(needs_.leastRooms)));
        if (maxRooms[i] > needs_.mostRooms)
            Add(At("Dungeon", i, key, "MAXROOMS",
                   QStringLiteral("holds %1, where a dungeon has at most %2 rooms")
                       .arg(maxRooms[i])
                       .arg(needs_.mostRooms)));
    }
    // The room-type check needs both the link table and the room table to be readable; otherwise
    // only the MAXROOMS faults above are told.
    if (!Read(QStringLiteral("Dungeon_Room")) || !Read(QStringLiteral("Rooms"))) return;
    // The rooms' types, from every row whose cells read are sound: a
    // room with a damaged description is told as that alone.
    QHash<qint64, qint64> typeOf;
    const TableRows& roomRows = Rows("Rooms");
    const auto& rooms = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Num"));
    const auto& roomTypes = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Type"));
    // If a Room_Num is given twice, its later sound row's type wins, since QHash::insert replaces
    // the earlier value.
    for (std::size_t i = 0; i < roomRows.rowids.size(); ++i)
        if (roomRows.Sound(roomRows.rowids[i], {QStringLiteral("Room_Num"), QStringLiteral("Room_Type")}))
            typeOf.insert(rooms[i], roomTypes[i]);
    QHash<qint64, QSet<qint64>> types;
    const TableRows& linkRows = Rows("Dungeon_Room");
    const auto& linkDungeons = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Dungeon_Num"));
    const auto& linkRooms = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Room_Num"));
    // A link to a room with no sound type counts as type 0, which matches no needed type, so that
    // link supplies none.
    for (std::size_t i = 0; i < linkRows.rowids.size(); ++i)
        if (linkRows.Sound(linkRows.rowids[i], {QStringLiteral("Dungeon_Num"), QStringLiteral("Room_Num")}))
            types[linkDungeons[i]].insert(typeOf.value(linkRooms[i], 0));
    // Types are checked for the generated numbers themselves, even when their Dungeon row is
    // absent. A dungeon with no sound links gets a fault for each of types 1 to 5.
    for (const qint32 d : needs_.generatedDungeons)
        for (const qint16 type : needs_.roomTypes)
            if (!types.value(d).contains(type))
                Add(Fault{QStringLiteral("Dungeon_Room"), 0, QStringLiteral("Dungeon_Num %1").arg(d), QString(),
                          QStringLiteral(" with a room description of Room_Type %1, which the dungeon's map "
                                         "needs")
                              .arg(type)});
}

}  // namespace parts
}  // namespace contentcheck
