// The shared check of a character record against what the game's rules let
// a character reach: the most an honest character can hold passes, and one
// step past each bound is refused with that bound's reason.
#include "model/player.h"
#include "protocol/character.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace wire;

namespace {

// The skill caps the temple trains to, by race (0 human, 1 elf, 2 troll,
// 3 dwarf, 4 gnome) and skill (Dodge, Parry, Critical Strike, Iron Skin,
// Iron Breaker).
constexpr qint64 kCaps[5][5] = {
    {100, 100, 100, 100, 100}, {120, 80, 80, 70, 70}, {80, 100, 150, 150, 150},
    {100, 90, 100, 120, 120},  {120, 100, 50, 50, 50},
};

qint64 Character::* const kSkills[5] = {&Character::dodge, &Character::parry, &Character::criticalStrike,
                                        &Character::ironSkin, &Character::ironBreaker};

// The most each attribute reaches, by race and attribute (strength,
// intelligence, wisdom, constitution, dexterity): the creation roll's top
// (its range plus 4) and, but for constitution, the fifteen points the
// temple's donations give.
constexpr qint64 kTops[5][5] = {
    {34, 34, 34, 19, 34}, {30, 38, 34, 15, 38}, {42, 26, 26, 27, 30},
    {38, 30, 30, 23, 34}, {30, 42, 38, 15, 30},
};

qint64 Character::* const kAttributes[5] = {&Character::str, &Character::intel, &Character::wis, &Character::con,
                                            &Character::dex};

// The items a strength carries at most: 20 over it, the strongest
// equipment and aura (275), ten listings reclaimed and a refused sale.
size_t MostItems(qint64 strength) { return static_cast<size_t>(strength + 20 + 275 + 10 + 1); }

// A character of the race at its tops: every skill at the temple's cap,
// every attribute at its top and as many items as that strength carries.
void OfRace(Character& c, qint64 race) {
    c.race = race;
    for (int s = 0; s < 5; ++s) c.*kSkills[s] = kCaps[race][s];
    for (int a = 0; a < 5; ++a) c.*kAttributes[a] = kTops[race][a];
    c.items.resize(MostItems(c.str), CharacterItem{101, 2, 3, 0});
}

// What a level lets a character hold at most: its experience just before
// the next level (at the last level, the level's own need), ten drinks a
// level, fifty spell energy a level, the guild reward of that level.
void AtLevel(Character& c, qint64 level) {
    c.level = level;
    c.exp = clsPlayer::Exp_Needed(static_cast<Int16>(level)) - (level < 150 ? 1 : 0);
    c.drunk = 10 * level;
    c.spellEnergy = 50 * level;
    c.guildExpGained = level;
}

// The most an honest character holds: the last level, a troll with every
// attribute and skill at its top, every mantra at its highest, a full bank,
// and as many items as its strength with the strongest equipment and aura
// carries plus its ten listings reclaimed and a refused sale come back.
Character Honest() {
    Character c;
    c.name = QStringLiteral("Honest");
    c.description = QStringLiteral("Two lines\r\nand\ta tab.");
    AtLevel(c, 150);
    c.hitpoints = c.hitpointsMax = 15000;
    c.mana = c.manaMax = 9000;
    c.gold = 2147483647;
    c.bankGold = 1000000;
    c.dungeon = 10;
    c.deaths = 4000;
    c.wimpy = 99;
    c.donations = 2000000000;
    c.mantra1Max = 10;
    c.mantra2Max = 15;
    c.mantra3Max = 15;
    c.mantra4Max = 10;
    c.mantra5Max = 101;
    c.guildExp = 1000000000;
    c.onlineId = 77;
    c.kills = 900000;
    c.sex = 1;
    OfRace(c, 2);
    c.minutesPlayed = 600000;
    c.hardcore = true;
    for (qint64 s = 1; s <= 15; ++s) c.spells.push_back({s, 100});
    return c;
}

using Set = void (*)(Character&, qint64);

struct Edge {
    const char* rule;
    Set set;
    qint64 inside, outside;
    const char* reason;  // for the value outside
};

const Edge kEdges[] = {
    {"hit points", [](Character& c, qint64 v) { c.hitpoints = v; }, 0, -1, "its hit points are -1, outside 0 to 32767"},
    {"hit points far below", [](Character& c, qint64 v) { c.hitpoints = v; }, 1, -32768,
     "its hit points are -32768, outside 0 to 32767"},
    {"experience at the last level", [](Character& c, qint64 v) { c.exp = v; }, 446524000, 446524001,
     "its experience is 446524001, outside 0 to 446524000"},
    {"experience at level 1", [](Character& c, qint64 v) { AtLevel(c, 1), c.exp = v; }, 1000, 1001,
     "its experience is 1001, outside 0 to 1000"},
    {"experience below 0", [](Character& c, qint64 v) { c.exp = v; }, 0, -1,
     "its experience is -1, outside 0 to 446524000"},
    {"drunkenness at the last level", [](Character& c, qint64 v) { c.drunk = v; }, 1500, 1501,
     "its drunkenness is 1501, outside 0 to 1500"},
    {"drunkenness at level 3", [](Character& c, qint64 v) { AtLevel(c, 3), c.drunk = v; }, 30, 31,
     "its drunkenness is 31, outside 0 to 30"},
    {"drunkenness below 0", [](Character& c, qint64 v) { c.drunk = v; }, 0, -1,
     "its drunkenness is -1, outside 0 to 1500"},
    {"flee threshold", [](Character& c, qint64 v) { c.wimpy = v; }, 99, 100,
     "its flee threshold is 100, outside -9 to 99"},
    {"flee threshold pasted below 0", [](Character& c, qint64 v) { c.wimpy = v; }, -9, -10,
     "its flee threshold is -10, outside -9 to 99"},
    {"donations", [](Character& c, qint64 v) { c.donations = v; }, 0, -1,
     "its donations are -1, outside 0 to 2147483647"},
    {"Healing mantra", [](Character& c, qint64 v) { c.mantra1Max = v; }, 10, 11,
     "its Healing mantra's maximum is 11, outside 0 to 10"},
    {"Attack mantra", [](Character& c, qint64 v) { c.mantra2Max = v; }, 15, 16,
     "its Attack mantra's maximum is 16, outside 0 to 15"},
    {"Defense mantra", [](Character& c, qint64 v) { c.mantra3Max = v; }, 15, 16,
     "its Defense mantra's maximum is 16, outside 0 to 15"},
    {"Berserk mantra", [](Character& c, qint64 v) { c.mantra4Max = v; }, 10, 11,
     "its Berserk mantra's maximum is 11, outside 0 to 10"},
    {"Speed mantra", [](Character& c, qint64 v) { c.mantra5Max = v; }, 101, 102,
     "its Speed mantra's maximum is 102, outside 0 to 101"},
    {"a mantra below 0", [](Character& c, qint64 v) { c.mantra5Max = v; }, 0, -1,
     "its Speed mantra's maximum is -1, outside 0 to 101"},
    {"guild experience", [](Character& c, qint64 v) { c.guildExp = v; }, 1000000000, 1000000001,
     "its guild experience is 1000000001, outside 0 to 1000000000"},
    {"guild experience below 0", [](Character& c, qint64 v) { c.guildExp = v; }, 0, -1,
     "its guild experience is -1, outside 0 to 1000000000"},
    {"spell energy at the last level", [](Character& c, qint64 v) { c.spellEnergy = v; }, 7500, 7501,
     "its spell energy is 7501, outside 0 to 7500"},
    {"spell energy at level 3, never dead", [](Character& c, qint64 v) { AtLevel(c, 3), c.deaths = 0, c.spellEnergy = v; }, 150, 151,
     "its spell energy is 151, outside 0 to 150"},
    // A death at level 4 took a level and kept the energy level 4 allowed.
    {"spell energy at level 3 after a death", [](Character& c, qint64 v) { AtLevel(c, 3), c.deaths = 1, c.spellEnergy = v; },
     200, 201, "its spell energy is 201, outside 0 to 200"},
    {"spell energy below 0", [](Character& c, qint64 v) { c.spellEnergy = v; }, 0, -1,
     "its spell energy is -1, outside 0 to 7500"},
    {"guild reward level", [](Character& c, qint64 v) { c.guildExpGained = v; }, 150, 151,
     "its guild reward level is 151, outside 0 to 150"},
    {"guild reward level below 0", [](Character& c, qint64 v) { c.guildExpGained = v; }, 0, -1,
     "its guild reward level is -1, outside 0 to 150"},
    {"a skill below 0", [](Character& c, qint64 v) { c.parry = v; }, 0, -1,
     "its Parry skill is -1, outside 0 to 100"},
    {"items of the strongest troll", [](Character& c, qint64 v) { c.items.resize(static_cast<size_t>(v)); }, 348,
     349, "its number of items is 349, outside 0 to 348"},
    {"items where the carry limit is 31", [](Character& c, qint64 v) { c.str = 11, c.items.resize(static_cast<size_t>(v)); },
     317, 318, "its number of items is 318, outside 0 to 317"},
    {"a thousand items where the carry limit is 31",
     [](Character& c, qint64 v) { c.str = 11, c.items.resize(static_cast<size_t>(v)); }, 0, 1000,
     "its number of items is 1000, outside 0 to 317"},
    {"skill in a spell", [](Character& c, qint64 v) { c.spells[3].level = v; }, 100, 101,
     "its skill in a spell is 101, outside 0 to 100"},
    {"skill in a spell below 0", [](Character& c, qint64 v) { c.spells[3].level = v; }, 0, -5,
     "its skill in a spell is -5, outside 0 to 100"},
};

}  // namespace

TEST(CharacterCheck, TheMostAnHonestCharacterHoldsPasses) {
    EXPECT_EQ(CharacterFault(Honest()), std::nullopt);
    // And the least: a character just made.
    Character fresh;
    fresh.name = QStringLiteral("Fresh");
    fresh.level = 1;
    fresh.dungeon = 1;
    fresh.mantra1Max = 1;
    EXPECT_EQ(CharacterFault(fresh), std::nullopt);
}

TEST(CharacterCheck, EachBoundPassesItsEdgeAndRefusesOneStepPast) {
    for (const Edge& e : kEdges) {
        SCOPED_TRACE(e.rule);
        Character in = Honest();
        e.set(in, e.inside);
        EXPECT_EQ(CharacterFault(in), std::nullopt);
        Character out = Honest();
        e.set(out, e.outside);
        EXPECT_EQ(CharacterFault(out), QString::fromLatin1(e.reason));
    }
}

namespace {
// Each race at its tops passes, and one step past any of the five values is
// refused with that value's reason.
void ExpectEachRaceStopsAtItsTops(const char* const (&names)[5], qint64 Character::* const (&values)[5],
                                  const qint64 (&tops)[5][5]) {
    for (qint64 race = 0; race < 5; ++race) {
        Character at = Honest();
        OfRace(at, race);
        EXPECT_EQ(CharacterFault(at), std::nullopt) << "race " << race;
        for (int v = 0; v < 5; ++v) {
            SCOPED_TRACE(testing::Message() << "race " << race << ", " << names[v]);
            Character past = at;
            past.*values[v] = tops[race][v] + 1;
            EXPECT_EQ(CharacterFault(past), QStringLiteral("its %1 is %2, outside 0 to %3")
                                                .arg(QLatin1String(names[v]))
                                                .arg(tops[race][v] + 1)
                                                .arg(tops[race][v]));
        }
    }
}
}  // namespace

TEST(CharacterCheck, EachRacesSkillsStopAtTheTemplesCaps) {
    const char* const names[5] = {"Dodge skill", "Parry skill", "Critical Strike skill", "Iron Skin skill",
                                  "Iron Breaker skill"};
    ExpectEachRaceStopsAtItsTops(names, kSkills, kCaps);
}

// Each race's attributes stop at the roll's top and the temple's rewards,
// and the items it may carry follow its strength.
TEST(CharacterCheck, EachRacesAttributesStopAtTheirTopAndTheItemsFollowStrength) {
    const char* const names[5] = {"strength", "intelligence", "wisdom", "constitution", "dexterity"};
    ExpectEachRaceStopsAtItsTops(names, kAttributes, kTops);
    for (qint64 race = 0; race < 5; ++race) {
        Character more = Honest();
        OfRace(more, race);
        const size_t most = MostItems(more.str);
        more.items.resize(most + 1);
        EXPECT_EQ(CharacterFault(more),
                  QStringLiteral("its number of items is %1, outside 0 to %2").arg(most + 1).arg(most))
            << "race " << race;
    }
    // A strength its field holds but no rules give, with the thousand items
    // it would have carried.
    Character strong = Honest();
    strong.str = 32767;
    strong.items.resize(1000);
    EXPECT_EQ(CharacterFault(strong), QStringLiteral("its strength is 32767, outside 0 to 42"));
}

TEST(CharacterCheck, ADescriptionHoldsNoControlCharacterButLineBreaksAndTabs) {
    const struct {
        const char* what;
        QString description;
        bool passes;
    } cases[] = {
        {"line breaks and a tab", QStringLiteral("One\r\nTwo\nThree\tfour"), true},
        {"a character of another script", QStringLiteral("Gr\u00fc\u00dfe"), true},
        {"a start of heading", QStringLiteral("A\u0001B"), false},
        {"a bell", QStringLiteral("Ring\a"), false},
        {"an escape", QStringLiteral("\u001b[31mred"), false},
        {"a delete", QStringLiteral("Gone\u007f"), false},
        {"a next line", QStringLiteral("Next\u0085line"), false},
        {"a vertical tab", QStringLiteral("Up\vdown"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Character ch = Honest();
        ch.description = c.description;
        if (c.passes)
            EXPECT_EQ(CharacterFault(ch), std::nullopt);
        else
            EXPECT_EQ(CharacterFault(ch), QStringLiteral("its description holds a control character"));
    }
}
