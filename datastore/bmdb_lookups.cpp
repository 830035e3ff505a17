// Dungeons and room descriptions.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "model/room.h"
#include "model/variantconv.h"

std::shared_ptr<clsRoom> clsBMDB::Room_Get(Int32 RoomNum) {
    Recordset rs;
    rs.Open(&conn_, QStringLiteral("SELECT * FROM Rooms ORDER BY [Room_Num]"));
    if (rs.RecordCount() <= 0) return nullptr;
    std::shared_ptr<clsRoom> room;
    if (Find_Record(rs, QStringLiteral("Room_Num = ") + QString::number(RoomNum))) {
        room = std::make_shared<clsRoom>();
        room->SetRoomNum(conv::CLng(rs.Value(QStringLiteral("Room_Num"))));
        room->SetDescription(conv::CStr(rs.Value(QStringLiteral("Description"))));
    }
    rs.Close();
    return room;
}

QString clsBMDB::Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) {
    // Both values are numbers, so the text cannot carry anything else.
    const QString sql = QStringLiteral("SELECT Dungeon_Room.Dungeon_Num, Rooms.Room_Num, Rooms.Description, Rooms.Room_Type") +
                        QStringLiteral(" From Dungeon_Room, Rooms") +
                        QStringLiteral(" WHERE Dungeon_Room.Room_Num=Rooms.Room_Num") +
                        QStringLiteral(" AND [Dungeon_Num] = ") + QString::number(DungeonNum) +
                        QStringLiteral(" AND [Room_Type] = ") + QString::number(RoomType);
    Recordset rs;
    rs.Open(&conn_, sql);
    QString result;
    const int count = rs.RecordCount();
    if (count > 0) {
        bmdb::Move_To_Random_Row(rs);
        result = conv::CStr(rs.Value(QStringLiteral("Description")));
    }
    rs.Close();
    return result;
}

std::vector<Int32> clsBMDB::Get_All_Dungeon_Num() {
    Recordset rs;
    rs.Open(&conn_, QStringLiteral("SELECT * FROM Dungeon ORDER BY [Dungeon_Num]"));
    const Int16 n = num::CInt(rs.RecordCount());
    std::vector<Int32> out;
    if (n == 0) return {0, 0};
    out.push_back(n);
    rs.MoveFirst();
    for (int i = 1; i <= n; ++i) {
        out.push_back(conv::CLng(rs.Value(QStringLiteral("Dungeon_Num"))));
        rs.MoveNext();
    }
    return out;
}

QString clsBMDB::Dungeon_Get_Name(Int32 DungeonNum) {
    if (!Lookup(rsDungeon, QStringLiteral("[Dungeon_num] = ") + QString::number(DungeonNum))) return QString();
    return conv::CStr(rsDungeon.Value(QStringLiteral("Name")));
}

QString clsBMDB::Dungeon_Get_Desc(Int32 DungeonNum) {
    if (!Lookup(rsDungeon, QStringLiteral("[Dungeon_num] = ") + QString::number(DungeonNum))) return QString();
    return conv::CStr(rsDungeon.Value(QStringLiteral("Description")));
}

Int16 clsBMDB::Dungeon_Get_Rooms(Int16 DungeonNum) {
    if (!Lookup(rsDungeon, QStringLiteral("[dungeon_num] = ") + QString::number(DungeonNum))) return 1;
    return conv::CInt(rsDungeon.Value(QStringLiteral("MAXROOMS")));
}
