#pragma once
// Shared set-up of the map generation tests.
#include "mapgen/frmmakemap.h"
#include "mapgen/mdlmap.h"
#include "model/clock.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

#include <gtest/gtest.h>

// Puts the shared map, the character's room, the progress window and the
// adventure hook back after each test.
class MapTest : public ::testing::Test {
protected:
    void TearDown() override {
        MapRooms.clear();
        RoomCount = 0;
        CurrentPlayer() = std::make_shared<clsPlayer>();
        frmMakeMap::Unload();
        mdlMap::SetShowAdventureWindow({});
    }
};

// The game's own random source, seeded through Random_Seed from a clock
// whose ticks are the seed, so that a failing seed can be replayed.
class SeededRandom : public IClock {
public:
    explicit SeededRandom(uint64_t seed) : seed_(seed) {
        SetClock(this);
        SetRandomSource(&source_);
        RandomSeed = mdlPublic::Random_Seed();
    }
    ~SeededRandom() override {
        SetRandomSource(nullptr);
        SetClock(nullptr);
    }
    QDateTime Now() const override { return QDateTime(QDate(2024, 5, 1), QTime(9, 30)); }
    uint64_t HighResolutionTicks() const override { return seed_; }

private:
    uint64_t seed_;
    DefaultRandomSource source_;
};
