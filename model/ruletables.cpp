/*
 * Holds the game's numeric rule tables and turns stored numbers into display words. Exp_Table
 * builds the experience a level needs by doubling at first and then adding a growing amount per
 * band. Monster_Exp_Base is derived from Exp_Table. Mantra_Power reads the current player's mantra
 * levels and throws when there is no current player. The remaining functions map numbers to fixed
 * text.
 */
#include "model/ruletables.h"

#include "model/bmerror.h"
#include "model/player.h"

#include <array>

namespace mdlPublic {

Int32 Exp_Table(Int16 level) {
    Int32 r = 1000;
    // Worked numbers: level 11 doubles ten times, 1000 to 1,024,000. Level 12 then adds band
    // (11-1)/10 = 1, giving 1,524,000. Level 22 adds band 2, which is 1,000,000.
    for (Int32 i = 1; i <= static_cast<Int32>(level) - 1; ++i) {
        if (i <= 10) {
            r = num::Mul32(r, 2);
        } else {
            // Each band of ten levels past 10 adds another half million per level.
            const Int32 band = i >= 91 ? 9 : (i - 1) / 10;
            r = num::Add32(r, 500000.0 * band);
        }
    }
    return r;
}

double Monster_Exp_Base(Int16 level) {
    // Level 50 gives a divisor of 500. Level 80 gives 80-70+700 = 710, so the divisor grows by
    // only one per level past 70.
    const Int16 divisor = level <= 70 ? num::Mul16(level, 10) : num::Add16(num::Sub16(level, 70), 700);
    // Example: level 10 has Exp_Table 512,000 and divisor 100, so 512,000 / 100 / 100 = 51.2.
    return num::Div(num::Div(Exp_Table(level), divisor), 100);
}

Int16 Mantra_Power(Int16 index) {
    if (!CurrentPlayer())
        throw BMError::ObjectVariableNotSet(QStringLiteral("mdlPublic"));
    const clsPlayer& p = *CurrentPlayer();
    switch (index) {
    case 0: {
        const Int32 healing = num::Mul32(p.AdjHPRegen(), num::Add32(p.Mantra1(), 3));
        // Example: AdjHPRegen 10 and Mantra1 2 give 10 × 5 = 50 healing, scaled by 0.9 to 45.
        return num::CInt(num::Int((1.0 - p.Mantra1() * 0.05) * healing));
    }
    case 1: return num::Mul16(p.Mantra2(), 20);
    case 2: return num::Mul16(p.Mantra3(), 20);
    case 3: return num::Mul16(p.Mantra4(), 20);
    // Example: Mantra5 of 4 gives 9.
    case 4: return num::CInt(num::Int(p.Mantra5() * 2.25));
    default: return 0;
    }
}

QString Race_Name(Int16 race) {
    switch (race) {
    case 0: return QStringLiteral("Human");
    case 1: return QStringLiteral("Elf");
    case 2: return QStringLiteral("Troll");
    case 3: return QStringLiteral("Dwarf");
    case 4: return QStringLiteral("Gnome");
    // Race 5 reads the same as race 0. Any other value gives empty text.
    case 5: return QStringLiteral("Human");
    default: return QString();
    }
}

QString Skill_Rank_Title(Int16 points) {
    static const std::array<const char*, 31> titles = {
        "Newbie",        "Novice",         "Beginner",       "Beginner II",   "Skilled",       "Skilled II",
        "Skilled III",   "Experienced",    "Experienced II", "Proficient",    "Proficient II", "Proficient III",
        "Excellent",     "Excellent II",   "Veteran",        "Veteran II",    "Veteran III",   "Veteran IV",
        "Instructor",    "Instructor II",  "Instructor III", "Master",        "Master II",     "Master III",
        "Master IV",     "Master V",       "Master VI",      "Master VII",    "Master VIII",   "Master IX",
        "Grand Master"};
    // Points 0–4 give rank 1, "Novice", and 145–149 give rank 30, "Grand Master". 150 and above
    // fall past the table and give empty text.
    const double rank = num::Int(points / 5.0) + 1;
    if (rank < 0 || rank > 30) return QString();
    return QString::fromLatin1(titles[static_cast<std::size_t>(rank)]);
}

QString Format_Play_Time(Int32 minutes) {
    // Example: 1500 minutes is 1 day with 60 left, that is 1 hour and 0 minutes, shown as "1 Days
    // 1 Hours 0 Mins".
    const double days = num::Int(minutes / 1440.0);
    const Int32 rest = num::Mod(minutes, 1440);
    const double hours = num::Int(rest / 60.0);
    const Int32 mins = num::Mod(rest, 60);
    return QString::number(static_cast<qint64>(days)) + QStringLiteral(" Days ") +
           QString::number(static_cast<qint64>(hours)) + QStringLiteral(" Hours ") + QString::number(mins) +
           QStringLiteral(" Mins");
}

QString Power_Word(Int16 value) {
    struct Band { int below; const char* word; };
    static const Band bands[] = {
        {10, "Very Weak"},   {20, "Weak"},           {40, "Very Light"},    {60, "Light"},
        {85, "Very Small"},  {110, "Small"},         {135, "Medium"},       {165, "Strong"},
        {195, "Forceful"},   {230, "Very Forceful"}, {270, "Powerful"},     {310, "Very Powerful"},
        {350, "Powerful"},   {390, "Destructive"},   {430, "Very Destructive"}, {470, "Devestating"},
        {540, "Demonlike"}};
    // The first band whose limit is above the value wins, so the table must stay in ascending
    // order. For example 100 gives "Small", and any negative value gives "Very Weak".
    for (const Band& b : bands)
        if (value < b.below) return QString::fromLatin1(b.word);
    return QStringLiteral("Godlike");
}

}  // namespace mdlPublic
