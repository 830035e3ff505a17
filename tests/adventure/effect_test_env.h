/*
 * Builds, for each effect test, a map of rooms 0 to 6 with the character in room 3 facing an Orc
 * in the same room. It points the global random source and both death listeners at objects the
 * fixture owns, so every draw and every death passes through something a test can inspect.
 * RecordingHost acts as the effect host: it stores each displayed line with its colour, each
 * removed list number and each fill, and it builds monsters on request. Two switches make that
 * request fail, or return a monster numbered -2. Probes gives names to readable values; Snapshot
 * reads them all before an action, and ExpectOnly checks afterwards that only the named ones
 * moved.
 */
#pragma once
// Shared set-up of the item-effect and special-attack tests: a character
// and a target in a room of a small map, a scripted random source, and a
// host that records the log lines and the list calls.
#include "adventure/effects.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace fxtest {

// One displayed line. Equality compares the colour as well as the text, so a right message shown
// in the wrong colour still fails.
struct HostLine {
    QString text;
    Int32 colour;
    bool operator==(const HostLine& o) const { return text == o.text && colour == o.colour; }
};
// gtest looks this overload up to print a HostLine in failure output: the quoted text, then its
// colour.
inline void PrintTo(const HostLine& l, std::ostream* os) {
    *os << '"' << l.text.toStdString() << "\" in " << l.colour;
}

class RecordingHost : public IEffectHost {
public:
    void Display(const QString& text, Int32 colour) override { log.push_back({text, colour}); }
    void Remove_Monster_From_List(Int32 MonsterNum) override { removedFromList.push_back(MonsterNum); }
    void Fill_Room_Monsters() override { ++fills; }
    // The request is recorded before anything else, so asked also lists requests that return
    // nullptr. The requested number always becomes the class, even when missingRow renumbers the
    // monster to -2. Every monster built here starts at 100 of 100 hit points under one fixed
    // name.
    std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) override {
        asked.push_back({MonsterNum, Level});
        if (failMonsterGet) return nullptr;
        auto m = std::make_shared<clsMonster>();
        m->SetMonsterNum(missingRow ? -2 : MonsterNum);
        m->SetMonsterClass(MonsterNum);
        m->SetLevel(Level);
        m->SetNPC(-1);
        m->SetHitPointsMax(100);
        m->SetHitpoints(100);
        m->SetMonsterName(QStringLiteral("Skarvel"));
        return m;
    }

    // Drops the colours, for checks that compare wording only.
    QStringList Texts() const {
        QStringList t;
        for (const HostLine& l : log) t << l.text;
        return t;
    }

    // Grows in display order. SetUp empties it by assigning a fresh host, and nothing else clears
    // it.
    std::vector<HostLine> log;
    std::vector<Int32> removedFromList;
    int fills = 0;
    std::vector<std::pair<Int32, Int16>> asked;
    // Both switches start false for each test, because SetUp replaces the whole host.
    bool failMonsterGet = false;
    bool missingRow = false;
};

// Counts deaths and remembers what the other side looked like at that moment.
class DeathCounter : public IMonsterEvents, public IPlayerEvents {
public:
    // Reads the character's hit points at the moment the monster dies, so a test can tell whether
    // harm to the character came before or after the kill. It goes through CurrentPlayer(), so
    // SetUp must have put the character there first.
    void Death(clsMonster&) override {
        ++monsterDeaths;
        playerHpAtMonsterDeath = CurrentPlayer()->Hitpoints();
    }
    // The two Death overloads differ only in their parameters, which lets one object serve both
    // listener interfaces.
    void Death() override { ++playerDeaths; }
    int monsterDeaths = 0;
    int playerDeaths = 0;
    Int16 playerHpAtMonsterDeath = 0;
};

class EffectTest : public ::testing::Test {
protected:
    // The three recorders are reset by assignment first, so counts and queued draws from an
    // earlier row cannot leak through Fresh. The random source is registered before anything that
    // might draw.
    void SetUp() override {
        random = ScriptedRandomSource();
        host = RecordingHost();
        deaths = DeathCounter();
        SetRandomSource(&random);
        // The loop runs to RoomCount inclusive and builds seven rooms, so Room(n) is valid for n
        // from 0 through 6.
        RoomCount = 6;
        MapRooms.clear();
        for (Int32 i = 0; i <= RoomCount; ++i) {
            auto r = std::make_shared<clsRoom>();
            r->SetRoomNum(i);
            MapRooms.push_back(r);
        }
        player = std::make_shared<clsPlayer>();
        // CurrentPlayer() returns an assignable global slot. The character goes there before any
        // listener reads it.
        CurrentPlayer() = player;
        player->SetPlayerNum(7);
        player->SetLevel(10);
        player->SetHitPointsMax(100);
        player->SetHitpoints(50);
        player->SetManaMax(100);
        player->SetMana(50);
        player->SetSpell_Energy(200);
        // The character and the monster report to the same counter.
        player->SetListener(&deaths);
        // Room 3 is where the Orc is placed below, so the two share a room from the start.
        MoveCharacterTo(3);

        monster = std::make_shared<clsMonster>();
        monster->SetMonsterName(QStringLiteral("Orc"));
        monster->SetLevel(1);
        monster->SetHitPointsMax(1000);
        // The Orc starts at 500 of 1000 and the character at 50 of 100. Both are half full, so an
        // effect can be seen raising hit points as well as lowering them.
        monster->SetHitpoints(500);
        monster->SetListener(&deaths);
        // The room lists the monster and the monster points back at the room. Both links are set
        // so either side can find the other.
        Room(3)->Monster_Add(monster);
        monster->SetRoom(Room(3));
        player->SetMonster(monster);
    }
    // Listeners are detached before the objects go. CurrentPlayer() gets a new empty player, so
    // the global no longer holds this test's character, and the random source is unset last.
    void TearDown() override {
        player->SetListener(nullptr);
        monster->SetListener(nullptr);
        CurrentPlayer() = std::make_shared<clsPlayer>();
        MapRooms.clear();
        RoomCount = 0;
        SetRandomSource(nullptr);
    }

    // A fresh world for the next row of a table.
    void Fresh() {
        // TearDown clears the globals that SetUp then rebuilds. Pointers taken before Fresh still
        // refer to the old world.
        TearDown();
        SetUp();
    }

    // n must lie between 0 and RoomCount.
    const std::shared_ptr<clsRoom>& Room(Int32 n) { return MapRooms[static_cast<std::size_t>(n)]; }
    void MoveCharacterTo(Int32 n) { player->SetRoom(Room(n)); }
    // Hands these values to the scripted random source for the draws that follow.
    void Draws(std::initializer_list<float> values) { random.Push(values); }

    ScriptedRandomSource random;
    RecordingHost host;
    DeathCounter deaths;
    std::shared_ptr<clsPlayer> player;
    std::shared_ptr<clsMonster> monster;
};

// A named observable value of the character or the monster, for tables of
// expected outcomes.
using Probe = std::function<int64_t(const clsPlayer&, const clsMonster&)>;
// Built once, on the first call. std::map keeps the names sorted, so Snapshot and ExpectOnly visit
// the probes in the same order. A name starting with C. reads the character; one starting with M.
// reads the monster.
inline const std::map<std::string, Probe>& Probes() {
    static const std::map<std::string, Probe> probes = {
        {"C.Hitpoints", [](const clsPlayer& c, const clsMonster&) { return c.Hitpoints(); }},
        {"C.Mana", [](const clsPlayer& c, const clsMonster&) { return c.Mana(); }},
        {"C.Spell_Energy", [](const clsPlayer& c, const clsMonster&) { return c.Spell_Energy(); }},
        {"C.Stun", [](const clsPlayer& c, const clsMonster&) { return c.Stun(); }},
        {"C.Slow", [](const clsPlayer& c, const clsMonster&) { return c.Slow(); }},
        {"C.Weak_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Weak_Amount(); }},
        {"C.Weak_Time", [](const clsPlayer& c, const clsMonster&) { return c.Weak_Time(); }},
        {"C.Damage_Shield_Length", [](const clsPlayer& c, const clsMonster&) { return c.Damage_Shield_Length(); }},
        {"C.Damage_Shield_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Damage_Shield_Amount(); }},
        {"C.Damage_Absorb", [](const clsPlayer& c, const clsMonster&) { return c.Damage_Absorb(); }},
        {"C.Haste_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Haste_Amount(); }},
        {"C.Haste_Time", [](const clsPlayer& c, const clsMonster&) { return c.Haste_Time(); }},
        {"C.Wis_Aura_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Wis_Aura_Amount(); }},
        {"C.Wis_Aura_Time", [](const clsPlayer& c, const clsMonster&) { return c.Wis_Aura_Time(); }},
        {"C.Int_Aura_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Int_Aura_Amount(); }},
        {"C.Int_Aura_Time", [](const clsPlayer& c, const clsMonster&) { return c.Int_Aura_Time(); }},
        {"C.Str_Aura_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Str_Aura_Amount(); }},
        {"C.Str_Aura_Time", [](const clsPlayer& c, const clsMonster&) { return c.Str_Aura_Time(); }},
        {"C.Dex_Aura_Amount", [](const clsPlayer& c, const clsMonster&) { return c.Dex_Aura_Amount(); }},
        {"C.Dex_Aura_Time", [](const clsPlayer& c, const clsMonster&) { return c.Dex_Aura_Time(); }},
        {"C.Bonuses.Wis", [](const clsPlayer& c, const clsMonster&) { return c.Bonuses()->Wis(); }},
        {"C.Bonuses.Intel", [](const clsPlayer& c, const clsMonster&) { return c.Bonuses()->Intel(); }},
        {"C.Bonuses.Str", [](const clsPlayer& c, const clsMonster&) { return c.Bonuses()->Str(); }},
        {"C.Bonuses.Dex", [](const clsPlayer& c, const clsMonster&) { return c.Bonuses()->Dex(); }},
        {"M.Hitpoints", [](const clsPlayer&, const clsMonster& m) { return m.Hitpoints(); }},
        {"M.Stun", [](const clsPlayer&, const clsMonster& m) { return m.Stun(); }},
        {"M.Damage_Shield_Length", [](const clsPlayer&, const clsMonster& m) { return m.Damage_Shield_Length(); }},
        {"M.Damage_Shield_Amount", [](const clsPlayer&, const clsMonster& m) { return m.Damage_Shield_Amount(); }},
        {"M.Haste_Time", [](const clsPlayer&, const clsMonster& m) { return m.Haste_Time(); }},
        {"M.Haste_Amount", [](const clsPlayer&, const clsMonster& m) { return m.Haste_Amount(); }},
    };
    return probes;
}

using Expected = std::vector<std::pair<std::string, int64_t>>;

// Every probe not named in the expectation must have kept its value.
inline void ExpectOnly(const Expected& expected, const std::map<std::string, int64_t>& before,
                       const clsPlayer& c, const clsMonster& m) {
    // Starts from the snapshot, so every probe not named must equal its old value, and a named
    // probe overrides it. Example: with C.Mana at 50 before and {C.Mana, 30} expected, C.Mana must
    // read 30 and every other probe its snapshot value.
    std::map<std::string, int64_t> want = before;
    for (const auto& [name, value] : expected) {
        // ASSERT in a void helper returns from this helper only. An unknown name therefore stops
        // the check before any probe is compared.
        ASSERT_TRUE(Probes().count(name)) << name;
        want[name] = value;
    }
    // With before taken by Snapshot, every probe name is already present in want.
    for (const auto& [name, probe] : Probes()) EXPECT_EQ(probe(c, m), want[name]) << name;
}

inline std::map<std::string, int64_t> Snapshot(const clsPlayer& c, const clsMonster& m) {
    std::map<std::string, int64_t> s;
    for (const auto& [name, probe] : Probes()) s[name] = probe(c, m);
    return s;
}

}  // namespace fxtest
