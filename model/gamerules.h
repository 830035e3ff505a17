#pragma once
// The game's numbers that more than one place relies on, each in its one
// home: the shop's sale and the item pane ask the same price, the clock's
// timer and the play time the same tick. A rule that is computed is a
// function here; its callers never write the arithmetic again.
#include "model/numeric.h"
#include "model/purse.h"

#include <QtGlobal>

namespace rules {

// --- the clock ----------------------------------------------------------------

// The adventure's clock ticks every two seconds, in a fight and out of one.
inline constexpr int kTickMs = 2000;
// Played time grows by one minute for every minute of ticks.
inline constexpr Int32 kTicksPerPlayedMinute = 60000 / kTickMs;
static_assert(60000 % kTickMs == 0, "a played minute is a whole number of ticks");

// --- prices -------------------------------------------------------------------

// What the shop pays for an item, shown in the item panes, and the lowest
// price the trading post takes for it: the whole part of half its worth.
inline Int32 ResalePrice(Int32 worth) { return num::CLng(num::Int(worth / 2.0)); }

// The guild experience learning a spell costs: its difficulty times 10000.
// Whole, past 32 bits too: the temple's list shows any; a charge fits it
// into its field (an overflow error there).
inline qint64 SpellLearningPrice(Int32 difficulty) { return static_cast<qint64>(difficulty) * 10000; }

// --- the character ------------------------------------------------------------

// A character gains no level beyond this one; it starts at level 1.
inline constexpr Int16 kLevelMax = 150;
// The races (0 Human, 1 Elf, 2 Troll, 3 Dwarf, 4 Gnome) and the sexes (0
// male, 1 female), by their codes.
inline constexpr Int16 kRaceCount = 5;
inline constexpr Int16 kSexCount = 2;

// The five attributes (strength, intelligence, wisdom, constitution,
// dexterity), numbered from 0 in the order a character record holds them.
inline constexpr int kAttributeCount = 5;
inline constexpr int kStrength = 0, kIntelligence = 1, kWisdom = 2, kConstitution = 3, kDexterity = 4;

// The creation roll: each attribute is one draw of the whole part of
// r x range + kRollLeast, r in [0, 1), so from kRollLeast to range +
// kRollLeast - 1; the range by race (1 Elf, 2 Troll, 3 Dwarf, 4 Gnome; any
// other code as a Human) and attribute.
inline constexpr Int16 kRollLeast = 5;
// The row of a table by race (0 Human, 1 Elf, 2 Troll, 3 Dwarf, 4 Gnome)
// that a race code takes: any code other than 1 to 4 is a Human.
inline int RaceRow(Int16 race) { return race >= 1 && race <= 4 ? race : 0; }
inline Int16 RollRange(Int16 race, int attribute) {
    static constexpr Int16 ranges[5][kAttributeCount] = {
        {15, 15, 15, 15, 15},  // human and any other
        {11, 19, 15, 11, 19},  // elf
        {23, 7, 7, 23, 11},    // troll
        {19, 11, 11, 19, 15},  // dwarf
        {11, 23, 19, 11, 11},  // gnome
    };
    return ranges[RaceRow(race)][attribute];
}
inline Int16 RolledMax(Int16 race, int attribute) {
    return static_cast<Int16>(RollRange(race, attribute) + kRollLeast - 1);
}

// Each tier a donation to the temple crosses raises strength,
// intelligence, wisdom or dexterity by one; the tiers stop at this many.
inline constexpr Int16 kDonationRaisesMax = 15;
inline bool DonationRaises(int attribute) { return attribute != kConstitution; }

// What item uses add to an attribute for good: nothing. The uses that touch
// one are auras, which end, as do the spells' and worn items' auras, and
// equipment's bonuses come off with it. A potion can be bought again and
// again, so a use that lasted would have no top. The content test holds the
// item uses to this figure.
inline constexpr Int16 kItemUseRaisesMax = 0;

// The most an attribute of a character of the race reaches: the top of its
// roll, every donation reward going to it and what item uses add.
inline Int16 AttributeMax(Int16 race, int attribute) {
    return static_cast<Int16>(RolledMax(race, attribute) + (DonationRaises(attribute) ? kDonationRaisesMax : 0) +
                              kItemUseRaisesMax);
}

// How many items a character may carry: its adjusted strength plus 20. The
// sum is 16 bits, strength first and its bonus after when given apart;
// leaving that range is an overflow error.
inline constexpr Int16 kCarryOverStrength = 20;
inline Int16 CarryLimit(Int16 strength, Int16 strengthBonus = 0) {
    return num::Add16(num::Add16(strength, kCarryOverStrength), strengthBonus);
}

// The most a character's bonuses add to its strength: an item equipped in
// each of the kEquipCategories categories, its prefix and its suffix each
// adding at most kAttributeStrengthMax, and one strength aura (auras replace
// each other) of at most kStrengthAuraMax. The content test holds the game
// content to these figures.
inline constexpr Int16 kEquipCategories = 10;
inline constexpr Int16 kAttributeStrengthMax = 11;
inline constexpr Int16 kStrengthAuraMax = 55;
inline constexpr Int16 kStrengthBonusMax = kEquipCategories * 2 * kAttributeStrengthMax + kStrengthAuraMax;

// The most gold the bank keeps for a character; a deposit beyond it stays
// in the purse.
inline constexpr Int32 kBankLimit = 1000000;

// The purse and the bank after `amount` goes into the bank, whatever puts it
// there (a deposit, a price given back): the bank keeps up to kBankLimit and
// what passes it goes to the purse. A purse that cannot hold it is the
// full purse's error (model/purse.h).
struct Purses {
    Int32 gold = 0;
    Int32 bank = 0;
};
inline Purses IntoBank(Int32 gold, Int32 bank, Int32 amount) {
    double inBank = static_cast<double>(bank) + amount;
    double inPurse = gold;
    if (inBank > kBankLimit) {
        inPurse += inBank - kBankLimit;
        inBank = kBankLimit;
    }
    return {purse::Amount(inPurse), purse::Amount(inBank)};
}
// Guild experience stops growing here.
inline constexpr Int32 kGuildExpCap = 1000000000;

// The most one payment of the game content gives: the gold or experience
// a step of a named character's script pays, an item's whole worth (what
// the shop asks for it; a sale pays half), a monster's gold and experience
// at the highest level it is made at. The content check holds them to 0 to
// this. A character's experience stays below the need of the highest level
// (446,524,000), so it takes any such payment within its 32 bits, as does a
// purse of up to 1,147,483,647 gold.
inline constexpr Int32 kMostOnePayment = 1000000000;

// A character's description, as its editors take it, in characters.
inline constexpr int kDescriptionMax = 254;

// Drunkenness: the pub pours no more once it would pass ten times the level.
inline Int16 DrunkLimit(Int16 level) { return num::Mul16(10, level); }
// Spell energy is kept from 0 to fifty times the level.
inline Int16 SpellEnergyMax(Int16 level) { return num::Mul16(level, 50); }
// The flee threshold, a percentage typed in a box of two characters: its
// key filter lets only digits in, but a pasted text passes it, so the box
// can hold -9 as well as 99.
inline constexpr int kWimpyDigits = 2;
inline constexpr Int16 kWimpyMax = 99;
inline constexpr Int16 kWimpyMin = -9;
// A character's skill in a known spell grows with casting up to this.
inline constexpr Int32 kSpellSkillMax = 100;

// The five combat skills (Dodge, Parry, Critical Strike, Iron Skin, Iron
// Breaker), numbered from 0: the points the temple trains each to at most,
// by race (1 Elf, 2 Troll, 3 Dwarf, 4 Gnome; any other code as a Human).
inline constexpr int kSkillCount = 5;
inline Int16 SkillCap(Int16 race, int skill) {
    static constexpr Int16 caps[5][kSkillCount] = {
        {100, 100, 100, 100, 100},  // human and any other
        {120, 80, 80, 70, 70},      // elf
        {80, 100, 150, 150, 150},   // troll
        {100, 90, 100, 120, 120},   // dwarf
        {120, 100, 50, 50, 50},     // gnome
    };
    return caps[RaceRow(race)][skill];
}

// The mantras, numbered from 0; each has a main button and a quick button
// kMantraCount further on.
inline constexpr int kMantraCount = 5;
// A mantra's name as its quick button and a player's lines show it.
inline const char* MantraName(int mantra) {
    static constexpr const char* names[kMantraCount] = {"Healing", "Attack", "Defense", "Berserk", "Speed"};
    return names[mantra];
}
// The highest trained maximum of each: the temple trains it while it is
// below this.
inline Int16 MantraTrainedMax(int mantra) {
    static constexpr Int16 highest[kMantraCount] = {10, 15, 15, 10, 101};
    return highest[mantra];
}
// The spell slots of the adventure window, numbered from 0.
inline constexpr int kSpellSlots = 5;

// --- items ----------------------------------------------------------------------

// Charges that are never spent.
inline constexpr Int16 kUnlimitedCharges = 999;
// The level of an item any character may equip.
inline constexpr Int16 kAnyLevel = 999;

// The practice target's MonsterClass: mantras and spells used on it earn
// no guild experience, and it answers every blow.
inline constexpr Int32 kPracticeTargetClass = 100046;

// --- dungeons and monsters ------------------------------------------------------

// A generated map needs the entrance, the village, the dungeon and its last
// room.
inline constexpr Int16 kLeastRooms = 4;
// The most rooms a dungeon's map may have, far above the game's own
// dungeons: the map could hold as many as its 16-bit numbers reach, but
// each room reads the data file as it is made, and the time grows faster
// than the rooms; a map of this many is still built in a moment.
inline constexpr Int16 kMostRooms = 1000;
// The highest level a named character's script may call a creature up at
// (the Level of its step, which may name any monster row), above every
// random monster of a map. A monster's stored figures are multiplied by its
// level, so every row's figures must fit their fields at this level, and
// the rows the game's code makes higher (model/monsterlevels.h, up to 150
// in the final dungeon) at theirs.
inline constexpr Int16 kHighestMonsterLevel = 100;

// --- the online service ---------------------------------------------------------

// How long the online window waits for the server: for the connection to
// open, and then for the answer to each request the player waits on (a
// login, a new user, an upload, a transfer, a retrieval and its confirm, a
// sale at the trading post). Past it the player is told what is known.
inline constexpr int kOnlineDeadlineMs = 10000;

// --- the message logs -----------------------------------------------------------

// A log that holds more than kLogMaxChars characters loses its first
// kLogCutChars, whatever lines they belong to.
inline constexpr int kLogMaxChars = 10000;
inline constexpr int kLogCutChars = 1000;

}  // namespace rules
