// Dungeons and room descriptions.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "model/random.h"
#include "model/room.h"
#include "model/variantconv.h"

// Reads every room in number order and searches that set for RoomNum. It returns null when the
// table is empty or no row matches; otherwise the room holds only its number and description.
std::shared_ptr<clsRoom> clsBMDB::Room_Get(Int32 RoomNum) {
    Recordset rs;
    rs.Open(&conn_, QStringLiteral("SELECT * FROM Rooms ORDER BY [Room_Num]"));
    if (rs.RecordCount() <= 0) return nullptr;
    std::shared_ptr<clsRoom> room;
    if (Find_Record(rs, "Room_Num", RoomNum)) {
        room = std::make_shared<clsRoom>();
        room->SetRoomNum(conv::CLng(rs.Value("Room_Num")));
        room->SetDescription(conv::CStr(rs.Value("Description")));
    }
    rs.Close();
    return room;
}

QString clsBMDB::Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) {
    // One kept statement for every room of a map, read straight from the
    // file: the descriptions are not kept in a record set.
    const QueryResult r = conn_.Query(
        QStringLiteral("SELECT Dungeon_Room.Dungeon_Num, Rooms.Room_Num, Rooms.Description, Rooms.Room_Type"
                       " From Dungeon_Room, Rooms WHERE Dungeon_Room.Room_Num=Rooms.Room_Num"
                       " AND [Dungeon_Num] = ? AND [Room_Type] = ?"),
        {DungeonNum, RoomType});
    if (r.rows.empty()) return QString();
    // The draw a move to a random row makes: one roll of 1 to the row count.
    const Int32 row = Roll(static_cast<Int32>(r.rows.size()));
    // Roll gives 1 to the row count, so row - 1 indexes from zero: with 4 rows, a roll of 4 reads
    // rows[3]. Column 2 is Rooms.Description in the select list.
    return conv::CStr(r.rows[static_cast<std::size_t>(row - 1)][2]);
}

// The first entry is the dungeon count, then each dungeon number in ascending order: dungeons 3
// and 7 give {2, 3, 7}. An empty table gives {0, 0}.
std::vector<Int32> clsBMDB::Get_All_Dungeon_Num() {
    Recordset rs;
    rs.Open(&conn_, QStringLiteral("SELECT * FROM Dungeon ORDER BY [Dungeon_Num]"));
    const Int16 n = num::CInt(rs.RecordCount());
    std::vector<Int32> out;
    if (n == 0) return {0, 0};
    out.push_back(n);
    rs.MoveFirst();
    for (int i = 1; i <= n; ++i) {
        out.push_back(conv::CLng(rs.Value("Dungeon_Num")));
        rs.MoveNext();
    }
    return out;
}

// The name and description lookups both search the shared rsDungeon set and leave it on the row
// found. A dungeon with no row gives an empty string.
QString clsBMDB::Dungeon_Get_Name(Int32 DungeonNum) {
    if (!Lookup(rsDungeon, "[Dungeon_num]", DungeonNum)) return QString();
    return conv::CStr(rsDungeon.Value("Name"));
}

QString clsBMDB::Dungeon_Get_Desc(Int32 DungeonNum) {
    if (!Lookup(rsDungeon, "[Dungeon_num]", DungeonNum)) return QString();
    return conv::CStr(rsDungeon.Value("Description"));
}

Int16 clsBMDB::Dungeon_Get_Rooms(Int16 DungeonNum) {
    // A dungeon with no row reports 1 room instead of failing.
    if (!Lookup(rsDungeon, "[dungeon_num]", DungeonNum)) return 1;
    return conv::CInt(rsDungeon.Value("MAXROOMS"));
}
