#pragma once
// The story tests' world: a window that records what the events do to it,
// a small map with the hero in room 1, a recording data store and fixed
// display colours.
#include "map_fakes.h"
#include "model/numeric.h"
#include "model/random.h"
#include "story/storyengine.h"
#include "support/qt_print.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

class clsBMDB;
class clsPlayer;
class clsRoom;

// The game's own content built into a data file in a temporary folder and
// opened as GameDB while the object lives.
class ShippedGameDB {
public:
    ShippedGameDB();
    ~ShippedGameDB();
    clsBMDB& Db() { return *db_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<clsBMDB> db_;
};

struct Logged {
    QString text;
    Int32 color = 0;
    bool operator==(const Logged& o) const { return text == o.text && color == o.color; }
};
void PrintTo(const Logged& l, std::ostream* os);

class FakeHost : public IStoryHost {
public:
    Int16& EventState() override { return state; }
    Int16& EventStep() override { return step; }
    Int32& EventRoom() override { return room; }
    void Display(const QString& text, Int32 color) override { log.push_back({text, color}); }
    void Fill_Room_Monsters(const std::shared_ptr<clsRoom>& r) override;
    void Fill_Room_Items(const std::shared_ptr<clsRoom>&) override { ++itemFills; }
    void Set_Enabled(const QString& control, bool on) override { enabled[control] = on; }
    void Set_Caption(const QString& control, const QString& caption) override { captions[control] = caption; }
    void Show_Ending() override;

    QStringList Texts() const;

    Int16 state = 0;
    Int16 step = 0;
    Int32 room = 0;
    std::vector<Logged> log;
    std::map<QString, bool> enabled;
    std::map<QString, QString> captions;
    // The classes the monster list showed at its last refill.
    std::vector<Int32> listed;
    int monsterFills = 0;
    int itemFills = 0;
    int endings = 0;
    // Runs while the ending window is "open" (the clock ticks on).
    std::function<void()> whileEnding;
};

// A fixed random source that repeats its values for as long as it is asked.
class CyclingRandom : public IRandomSource {
public:
    explicit CyclingRandom(std::vector<float> values) : values_(std::move(values)) { SetRandomSource(this); }
    ~CyclingRandom() override { SetRandomSource(nullptr); }
    float Next() override { return values_[next_++ % values_.size()]; }
    void Reseed(uint64_t) override {}

private:
    std::vector<float> values_;
    std::size_t next_ = 0;
};

// Colours of the display settings, distinct so the tests can tell them apart.
constexpr Int32 kPlayerHit = 0x000011;
constexpr Int32 kMonsterHit = 0x000022;
constexpr Int32 kMonsterDrop = 0x000033;
constexpr Int32 kMonsterDeath = 0x000044;
constexpr Int32 kMantra = 0x000055;

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The hero into room n of the map (rooms 1 to 3 exist).
    void Hero_To(Int32 n);
    std::shared_ptr<clsRoom> Room(Int32 n) const;
    // Runs n ticks; returns, for each tick (from 1), how many lines it printed.
    std::vector<int> Tick(int n);
    // The ticks (from 1) of the next n on which a line was printed.
    std::vector<int> Ticks_With_Lines(int n);
    std::vector<Int32> Classes_In(Int32 room) const;

    FakeHost host;
    RecordingStore store;
    std::shared_ptr<clsPlayer> hero;

private:
    Int32 savedColors_[5] = {};
    Int32 savedDungeon_ = 0;
};
