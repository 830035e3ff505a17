// The village's number rules: paying, the training costs, the donation
// tiers and the tables of drinks and potions.
#include "model/contentrows.h"
#include "model/gamerules.h"
#include "model/player.h"
#include "town/village.h"

#include <array>
#include <cmath>

namespace village {

bool Can_Pay(const clsPlayer& p, double cost) {
    return static_cast<double>(p.Gold()) + static_cast<double>(p.BankGold()) >= cost;
}

void Pay(clsPlayer& p, double cost) {
    const double gold = p.Gold();
    if (cost <= gold) {
        p.SetGold(num::CLng(gold - cost));
        return;
    }
    // The bank's new balance is reckoned before the purse is emptied.
    const Int32 bank = num::CLng(gold + static_cast<double>(p.BankGold()) - cost);
    p.SetBankGold(bank);
    p.SetGold(0);
}

SkillRule Skill_Rule(Int16 race, Int16 skill) {
    // The caps are the game's rules (model/gamerules.h); the cost bases the temple's.
    static const std::array<std::array<double, rules::kSkillCount>, 5> bases{{
        {{1000, 1000, 1000, 1000, 1000}},  // human and any other
        {{900, 1100, 1200, 1200, 1200}},   // elf
        {{1100, 1000, 500, 500, 500}},     // troll
        {{1000, 1100, 1000, 900, 900}},    // dwarf
        {{900, 1500, 1400, 1400, 1400}},   // gnome
    }};
    const int row = race >= 1 && race <= 4 ? race : 0;
    return {rules::SkillCap(race, skill), bases[static_cast<std::size_t>(row)][static_cast<std::size_t>(skill)]};
}

double Skill_Cost(Int16 race, Int16 skill, double points) {
    const SkillRule r = Skill_Rule(race, skill);
    if (points >= r.cap) return -1;
    return r.base * (points * 1.5);
}

MantraCost Mantra_Cost(Int16 index, Int16 maximum) {
    static const double goldFactors[rules::kMantraCount] = {0.5, 0.25, 0.25, 1.5, 0.25};
    MantraCost c;
    if (maximum >= rules::MantraTrainedMax(index)) {
        c.maxed = true;
        return c;
    }
    c.guild = index == 4 ? static_cast<double>(num::Mul32(8000, maximum)) : 1000.0 * std::pow(2.0, maximum);
    c.gold = num::Int(goldFactors[index] * c.guild);
    return c;
}

Int16 Donation_Tier(Int32 total) {
    static constexpr Int32 floors[] = {5000,    25000,   75000,   150000,  250000,  400000,  600000,
                                       850000,  1200000, 1700000, 2200000, 2700000, 3200000, 3700000};
    // The first floor gives two tiers, each further one one: the top tier
    // is the most attribute points donations give, which the check of a
    // received character counts with.
    static_assert(std::size(floors) + 1 == rules::kDonationRaisesMax);
    Int16 tier = 0;
    for (Int32 f : floors) {
        if (total < f) break;
        tier = tier == 0 ? 2 : static_cast<Int16>(tier + 1);
    }
    return tier;
}

const Drink& Drink_At(int row) {
    static const Drink drinks[DrinkCount] = {
        {"Northman's Beer", 10},   {"Dwarven Ale", 30},          {"Elven Wine", 65},        {"Valorian Cider", 90},
        {"Orc Whiskey", 130},      {"Goblin Firetrap", 180},     {"Ogre Blood", 270},       {"Firebreather", 420},
        {"Bottled Storm", 600},    {"Temperant Wine", 800},      {"Cyclops Urine", 1200},   {"Crystal Rum", 1800},
        {"HeartStopper Scotch", 2500}, {"Deathbringers Pain", 3100}, {"Dragon Blood", 3500}, {"Valkyries Gift", 3800},
        {"Silent Death", 4400},    {"Blue Rain", 5200},          {"Green Rain", 5900},      {"Red Rain", 6500},
        {"GOD's Gift", 10000},
    };
    return drinks[row];
}

Int16 Drink_Strength(int row) { return row == 0 ? Int16(1) : static_cast<Int16>(5 * row); }

const Potion& Potion_At(int option) { return contentrows::kPotions[static_cast<std::size_t>(option)]; }

}  // namespace village
