#pragma once
// The shared pieces of the adventure tests' worlds: a plain character and a
// map of numbered rooms without exits, which each fixture links its own way.
#include "model/player.h"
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
    RoomCount = num::CInt(Last);
}

// Player 1 at level 10 with 10 in strength, constitution and intelligence,
// its statistics worked out, and 1 hit point left.
inline std::shared_ptr<clsPlayer> Make_Test_Character() {
    auto player = std::make_shared<clsPlayer>();
    player->SetPlayerNum(1);
    player->SetLevel(10);
    player->SetStren(10);
    player->SetCon(10);
    player->SetIntel(10);
    player->Refresh_Stats();
    player->SetHitpoints(1);
    return player;
}
