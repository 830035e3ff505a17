#pragma once
// The story events: short scenes that unfold one step per clock tick. Each
// event is a table of steps built from a few kinds of action (a line, a
// creature that appears, an item that drops, creatures that leave, a change
// to the hero, the buttons a death sequence gives back, the ending window),
// optionally with a scripted fight that runs on every tick of the event. One
// engine plays the tables, so tests and content checks walk the same data.
#include "model/globals.h"
#include "model/numeric.h"
#include "story/storyhost.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

class clsMonster;

namespace story {

// Where a line's colour comes from: a fixed colour or a display setting.
enum class Ink { Green, White, Yellow, MonsterDrop, MonsterDeath, PlayerHit, MonsterHit, Mantra };
Int32 Color_Of(Ink ink);

// A line of the log. A room-bound line shows only while the hero stands in
// the event's room; with an elsewhere text, that text shows instead.
struct Say {
    QString text;
    Ink ink = Ink::Green;
    bool roomBound = false;
    QString elsewhere;
};

enum class Place { EventRoom, PlayerRoom };

// A creature of a class made at a level and put into a room. A hostile one
// loses its NPC flag and hates the hero; it may carry one item type.
struct Spawn {
    Int32 monsterClass = 0;
    Int16 level = 0;
    bool hostile = false;
    Place place = Place::PlayerRoom;
    Int32 carries = 0;
};

// An item of a type (no attributes, not a stored row) on the event room's floor.
struct Drop {
    Int32 itemType = 0;
};

// The last foe's loot: 2 or 3 random items into the last creature spawned.
struct Loot {
    Int16 lowestLevel = 50;
    Int16 magicChance = 90;
};

// The monster list refilled from the hero's room (only inside the event's
// room when asked).
struct Refill {
    bool onlyInEventRoom = false;
};

// Every creature of a class taken out of the hero's room, not a death. With
// a line, that line is printed for each one taken.
struct Remove {
    Int32 monsterClass = 0;
    QString eachLine;
};

// The first creature of a class in the hero's room turns on the hero.
struct Hostile {
    Int32 monsterClass = 0;
};

enum class HeroChange {
    Drain,    // 1 hit point, no mana, no spell energy, stunned 100 ticks
    Powder,   // stun gone, hit points, mana and spell energy full
    Dust,     // hit points and mana full
    Barrier,  // a 2000-point damage absorb
};
struct Hero {
    HeroChange change = HeroChange::Dust;
};

// The buttons a death sequence disabled, enabled again: the exits of the
// hero's room (with their bare captions) when asked, and the four town and
// talk buttons.
struct GiveBack {
    bool exits = true;
};

// The ending window, shown once, modally.
struct Ending {};

using Action = std::variant<Say, Spawn, Drop, Loot, Refill, Remove, Hostile, Hero, GiveBack, Ending>;

// What an event does after a step: keep going, end, or hand over to another.
constexpr Int16 Continue = -1;
constexpr Int16 EndEvent = 0;

struct Step {
    Int16 step = 0;
    std::vector<Action> actions;
    Int16 next = Continue;
    // The actions run only while a creature of this class stands in the
    // hero's room (0: always); the step's ending applies anyway.
    Int32 whileClass = 0;
};

enum class Side { Hero, Foes };
enum class SwingKind {
    Plain,    // one drawn roll
    Extra,    // a lucky draw prints the line and gives three swings
    Flavour,  // a lucky draw before each swing prints the line
    Fixed,    // roll 100, no draw
};
struct Swing {
    QString attacker;
    QString target;
    Side side = Side::Hero;
    SwingKind kind = SwingKind::Plain;
    QString line;
    int count = 1;
};

struct Event {
    Int16 state = 0;
    QString scene;
    std::vector<Swing> fight;  // run on every tick of the event, before its step
    std::vector<Step> steps;   // in rising step order
    Int16 Last_Step() const { return steps.empty() ? Int16(0) : steps.back().step; }
};

// Every event the sequencer plays, in number order.
const std::vector<Event>& Events();
// The event of that number, or none for a number without a script.
const Event* Find_Event(Int16 state);

// One line of a scripted fight.
QString Hit_Phrase(const QString& attacker, const QString& target, Int16 roll);

// One tick of the running event: its fight, the actions of its current
// step, and the step counter moved on while the event has steps to come.
void Run_Story_Event(IStoryHost& host);

// How every story script starts an event. A step or room not given stays
// as it is. A death sequence (999, 1000) that is replaced first gives back
// its buttons, so no start leaves the exits disabled for good.
void Set_Story_Event(IStoryHost& host, Int16 state, std::optional<Int16> step = std::nullopt,
                     std::optional<Int32> room = std::nullopt);

// The dying monster's story, by its class: a boss's closing story and the
// next dungeon opened, a flavour line, or the start of a story event.
void Monster_Death_Story(IStoryHost& host, clsMonster& monster);

// The unlocking rule: DUNGEON rises to the dungeon after the current one,
// never above the last dungeon and never down.
void Unlock_Next_Dungeon();

// The death stories as a table, for the content check.
struct DeathStory {
    Int32 monsterClass = 0;
    QString line;             // printed in white, "" for none
    Int16 startsEvent = 0;    // 0 for none
    bool resetsStep = false;  // the event starts at step 0
    bool inHeroRoom = false;  // the event plays in the hero's room
    bool unlocks = false;
};
const std::vector<DeathStory>& Death_Stories();

constexpr Int32 Green = 0xFF00;
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Yellow = 0xFFFF;
using ::LastDungeon;

}  // namespace story
