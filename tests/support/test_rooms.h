#pragma once
// The shared map of the adventure tests: rooms 0 to Last, each numbered and
// described "Room N.", without exits; each fixture links them its own way.
#include "model/room.h"

#include <memory>

inline void Make_Test_Rooms(int Last) {
    MapRooms.clear();
    for (int i = 0; i <= Last; ++i) {
        auto r = std::make_shared<clsRoom>();
        r->SetRoomNum(i);
        r->SetDescription(QStringLiteral("Room %1.").arg(i));
        MapRooms.push_back(r);
    }
    RoomCount = Last;
}
