#pragma once
// Shared set-up of the map generation tests.
#include "mapgen/mdlmap.h"
#include "model/clock.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

#include <functional>
#include <gtest/gtest.h>

// Puts the shared map, the character's room and the adventure hook back
// after each test.
class MapTest : public ::testing::Test {
protected:
    void TearDown() override {
        MapRooms.clear();
        RoomCount = 0;
        CurrentPlayer() = std::make_shared<clsPlayer>();
        mdlMap::SetShowAdventureWindow({});
    }
};

// What a build reported to its progress.
struct RecordingProgress {
    int steps = -1;  // the figure Start gave; -1 when it was not called
    int made = 0;    // Step calls
    int done = 0;    // Done calls
    std::function<void()> onDone;
    mdlMap::MapProgress Progress() {
        return {[this](int n) { steps = n; }, [this] { ++made; },
                [this] {
                    ++done;
                    if (onDone) onDone();
                }};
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
