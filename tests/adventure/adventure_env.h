#pragma once
// A small adventure for the core's tests: a fresh core with no window, a
// character, and a hand-made map (room 0 outside, room 1 the village, a
// corridor of rooms beyond it) built by the core's map hook instead of the
// map generator. Hooks of the town and story start empty.
#include "support/test_world.h"
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "model/exit.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace advtest {

// Links two rooms both ways by opposite directions.
inline void Link(const std::shared_ptr<clsRoom>& a, const QString& dir, const std::shared_ptr<clsRoom>& b,
                 const QString& back) {
    a->Exits()->Add(dir, b);
    b->Exits()->Add(back, a);
}

inline std::shared_ptr<clsItem> Item(const QString& name, Int32 type = 7) {
    auto i = std::make_shared<clsItem>();
    i->SetTypeNum(type);
    i->SetLongName(name);
    i->SetPrefixNum(1);
    i->SetSuffixNum(1);
    return i;
}

inline std::shared_ptr<clsMonster> Monster(const QString& name, Int16 level = 1, Int16 aggro = 0) {
    auto m = std::make_shared<clsMonster>();
    m->SetMonsterName(name);
    m->SetMonsterDesc(QStringLiteral("A ") + name + QStringLiteral("."));
    m->SetLevel(level);
    m->SetAggro(aggro);
    m->SetHitPointsMax(20);
    m->SetHitpoints(20);
    m->SetAC(1);
    return m;
}

inline void Place(const std::shared_ptr<clsRoom>& room, const std::shared_ptr<clsMonster>& m) {
    room->Monster_Add(m);
    m->SetRoom(room);
}

// The map: 0 -Enter-> 1 (village); 1 North 2; 2 East 3; 1 South 4.
inline void BuildTestMap(Int32) {
    Make_Test_Rooms(4);
    MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
    Link(MapRooms[1], QStringLiteral("North"), MapRooms[2], QStringLiteral("South"));
    Link(MapRooms[2], QStringLiteral("East"), MapRooms[3], QStringLiteral("West"));
    Link(MapRooms[1], QStringLiteral("South"), MapRooms[4], QStringLiteral("North"));
    CurrentPlayer()->SetRoom(MapRooms[0]);
}

class AdventureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServices();
        SetRandomSource(&random);
        CurrentDungeon = 2;
        Location = 0;
        player = std::make_shared<clsPlayer>();
        player->SetPlayerNum(1);
        player->SetPlayerName(QStringLiteral("Talvi"));
        player->SetLevel(5);
        player->SetStren(10);
        player->SetCon(10);
        player->Refresh_Stats();
        player->SetHitpoints(player->AdjHPMax());
        CurrentPlayer() = player;
        core = std::make_unique<AdventureCore>();
        core->Reset_Controls();
        core->BuildMap = [this](Int32 d) {
            BuildTestMap(d);
            if (populate) populate();
        };
    }
    void TearDown() override {
        if (core->Loaded()) core->Form_Unload();
        core.reset();
        CurrentPlayer() = std::make_shared<clsPlayer>();
        MapRooms.clear();
        RoomCount = 0;
        ResetServices();
        SetRandomSource(nullptr);
    }

    // Loads the adventure in a dungeon.
    void Load(Int32 dungeon = 2) {
        CurrentDungeon = dungeon;
        core->Form_Load();
    }
    std::vector<QString> LogTexts() const {
        std::vector<QString> out;
        for (const auto& l : core->LogLines()) out.push_back(l.text);
        return out;
    }
    // True when some log line equals the text.
    bool Logged(const QString& text) const {
        for (const auto& l : core->LogLines())
            if (l.text == text) return true;
        return false;
    }
    Int32 ColourOf(const QString& text) const {
        for (const auto& l : core->LogLines())
            if (l.text == text) return l.color;
        return -1;
    }
    std::vector<QString> ListTexts(const QString& name) const {
        std::vector<QString> out;
        for (int i = 0; i < core->Controls().ListCount(name); ++i) out.push_back(core->Controls().List(name, i));
        return out;
    }
    std::shared_ptr<clsRoom> Room(int i) const { return MapRooms[static_cast<std::size_t>(i)]; }

    ScriptedBoxes boxes;
    ScriptedRandomSource random;
    std::shared_ptr<clsPlayer> player;
    std::unique_ptr<AdventureCore> core;
    std::function<void()> populate;  // fills the map after it is built
};

}  // namespace advtest
