#include "protocol/character.h"

#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/leadingnumber.h"
#include "model/player.h"
#include "protocol/wire.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace wire {

namespace {
// Iron Skin is kept in an untyped column: any whole number it holds exactly.
constexpr qint64 kIronSkinMax = 9'000'000'000'000'000LL;

struct Bound {
    const char* what;
    qint64 value, low, high;
};

QString Outside(const Bound& b) {
    const QLatin1String what(b.what);
    return QStringLiteral("its %1 %2 %3, outside %4 to %5")
        .arg(what, IsPlural(what) ? QStringLiteral("are") : QStringLiteral("is"))
        .arg(b.value)
        .arg(b.low)
        .arg(b.high);
}

// The statistics the game derives when it loads the character (its items
// come unequipped, so they add nothing) fit their fields. The values are
// set in the order the load sets them.
bool StatsFit(const Character& c) {
    try {
        const auto p = std::make_shared<clsPlayer>();
        p->SetCon(c.con);
        p->SetLevel(c.level);
        p->SetExp(c.exp);
        p->SetIntel(c.intel);
        p->SetStren(c.str);
        p->SetWisdom(c.wis);
        p->SetDex(c.dex);
        p->SetSpell_Energy(c.spellEnergy);
        p->Refresh_Stats();
        p->SetHitpoints(c.hitpoints);
        p->SetMana(c.mana);
        return true;
    } catch (const BMError&) {
        return false;
    }
}
}  // namespace

std::optional<QString> CharacterFault(const Character& c, const ICharacterContent* content) {
    if (c.name.trimmed().isEmpty()) return QStringLiteral("it has no name");
    if (c.name.size() > kCharacterNameMax)
        return QStringLiteral("its name is longer than %1 characters").arg(kCharacterNameMax);
    // The game's creation window refuses them, and the character list
    // could not show them.
    for (QChar ch : c.name)
        if (ch.category() == QChar::Other_Control) return QStringLiteral("its name holds a control character");
    if (c.description.size() > rules::kDescriptionMax)
        return QStringLiteral("its description is longer than %1 characters").arg(rules::kDescriptionMax);
    // The same characters as a name, but for the line breaks and tabs the
    // description's editor takes.
    if (!IsTypedText(c.description)) return QStringLiteral("its description holds a control character");

    // The level and the race first: the bounds of the rest follow from them.
    const Bound basis[] = {
        {"level", c.level, 1, rules::kLevelMax},
        {"race", c.race, 0, rules::kRaceCount - 1},
    };
    for (const Bound& b : basis)
        if (b.value < b.low || b.value > b.high) return Outside(b);
    const auto level = static_cast<Int16>(c.level);
    const auto race = static_cast<Int16>(c.race);
    // A death may take a level and leaves the spell energy as it was: the
    // character may hold what its level before each death let it gain.
    const auto levelHeld =
        static_cast<Int16>(std::clamp<qint64>(c.level + std::max<qint64>(c.deaths, 0), 1, rules::kLevelMax));
    // The most items it can carry: its strength with the most that
    // equipment and an aura add to it, plus what comes back from the
    // trading post beyond the limit (its open listings and a sale waiting
    // for its answer).
    const qint64 carried = c.str + rules::kCarryOverStrength + rules::kStrengthBonusMax + kOpenListingsMax + 1;

    // Each value within what the game's rules let a character reach: a
    // living character, experience spent as each level is reached, gold and
    // the bank never below 0 and the bank never above its limit, counters
    // that only grow, a dungeon, sex, threshold and mantra and skill levels
    // the game gives. Attributes never fall below what creation rolls, so
    // none is negative, and never rise above the roll's top for the race
    // and the temple's rewards. The statistics the game derives again when
    // it loads the character only keep to their fields.
    const Bound bounds[] = {
        {"strength", c.str, 0, rules::AttributeMax(race, rules::kStrength)},
        {"intelligence", c.intel, 0, rules::AttributeMax(race, rules::kIntelligence)},
        {"wisdom", c.wis, 0, rules::AttributeMax(race, rules::kWisdom)},
        {"constitution", c.con, 0, rules::AttributeMax(race, rules::kConstitution)},
        {"dexterity", c.dex, 0, rules::AttributeMax(race, rules::kDexterity)},
        {"hit points", c.hitpoints, 0, kInt16Max},
        {"mana", c.mana, kInt16Min, kInt16Max},
        {"maximum hit points", c.hitpointsMax, kInt16Min, kInt16Max},
        {"maximum mana", c.manaMax, kInt16Min, kInt16Max},
        {"experience", c.exp, 0, clsPlayer::Exp_Needed(level)},
        {"gold", c.gold, 0, kInt32Max},
        {"gold in the bank", c.bankGold, 0, rules::kBankLimit},
        {"hit-point regeneration", c.hpRegen, kInt16Min, kInt16Max},
        {"attack speed", c.attackSpeed, kInt16Min, kInt16Max},
        {"mana regeneration", c.manaRegen, kInt16Min, kInt16Max},
        {"highest dungeon", c.dungeon, 1, LastDungeon},
        {"drunkenness", c.drunk, 0, rules::DrunkLimit(level)},
        {"number of deaths", c.deaths, 0, kInt32Max},
        {"flee threshold", c.wimpy, rules::kWimpyMin, rules::kWimpyMax},
        {"donations", c.donations, 0, kInt32Max},
        {"Healing mantra's maximum", c.mantra1Max, 0, rules::MantraTrainedMax(0)},
        {"Attack mantra's maximum", c.mantra2Max, 0, rules::MantraTrainedMax(1)},
        {"Defense mantra's maximum", c.mantra3Max, 0, rules::MantraTrainedMax(2)},
        {"Berserk mantra's maximum", c.mantra4Max, 0, rules::MantraTrainedMax(3)},
        {"Speed mantra's maximum", c.mantra5Max, 0, rules::MantraTrainedMax(4)},
        {"guild experience", c.guildExp, 0, rules::kGuildExpCap},
        {"spell energy", c.spellEnergy, 0, rules::SpellEnergyMax(levelHeld)},
        {"guild reward level", c.guildExpGained, 0, rules::kLevelMax},
        {"online id", c.onlineId, 0, kInt32Max},
        {"number of kills", c.kills, 0, kInt32Max},
        {"sex", c.sex, 0, rules::kSexCount - 1},
        {"Dodge skill", c.dodge, 0, rules::SkillCap(race, 0)},
        {"Parry skill", c.parry, 0, rules::SkillCap(race, 1)},
        {"Critical Strike skill", c.criticalStrike, 0, rules::SkillCap(race, 2)},
        {"Iron Skin skill", c.ironSkin, 0, rules::SkillCap(race, 3)},
        {"Iron Breaker skill", c.ironBreaker, 0, rules::SkillCap(race, 4)},
        {"time played", c.minutesPlayed, 0, kInt32Max},
        {"number of items", static_cast<qint64>(c.items.size()), 0, std::min<qint64>(kRecordItemsMax, carried)},
    };
    for (const Bound& b : bounds)
        if (b.value < b.low || b.value > b.high) return Outside(b);
    for (const CharacterItem& it : c.items) {
        const Bound item[] = {{"item template", it.type, kInt32Min, kInt32Max},
                              {"item prefix", it.prefix, kInt32Min, kInt32Max},
                              {"item suffix", it.suffix, kInt32Min, kInt32Max},
                              {"item's charges", it.charges, kInt16Min, kInt16Max}};
        for (const Bound& b : item)
            if (b.value < b.low || b.value > b.high) return Outside(b);
    }
    if (auto fault = SpellsFault(c.spells)) return fault;
    if (!StatsFit(c))
        return QStringLiteral("the statistics the game derives from its level and attributes do not fit their fields");

    if (content) {
        for (const CharacterItem& it : c.items) {
            if (!content->HasItemType(it.type)) return QStringLiteral("item template %1 does not exist").arg(it.type);
            for (qint64 att : {it.prefix, it.suffix})
                if (!content->HasAttribute(att)) return QStringLiteral("attribute %1 does not exist").arg(att);
        }
        for (const CharacterSpell& s : c.spells)
            if (!content->HasSpell(s.spell)) return QStringLiteral("spell %1 does not exist").arg(s.spell);
    }
    return std::nullopt;
}

std::optional<QString> SpellsFault(const std::vector<CharacterSpell>& spells) {
    const Bound count{"number of spells", static_cast<qint64>(spells.size()), 0, kRecordSpellsMax};
    if (count.value > count.high) return Outside(count);
    std::set<qint64> known;
    for (const CharacterSpell& s : spells) {
        const Bound spell[] = {{"spell number", s.spell, kInt32Min, kInt32Max},
                               {"skill in a spell", s.level, 0, rules::kSpellSkillMax}};
        for (const Bound& b : spell)
            if (b.value < b.low || b.value > b.high) return Outside(b);
        // The game keeps a character's spells by their number.
        if (!known.insert(s.spell).second) return QStringLiteral("it knows spell %1 twice").arg(s.spell);
    }
    return std::nullopt;
}

bool IsPlural(QLatin1String what) {
    // The words of the values a character holds that name more than one.
    static const char* const kPlural[] = {"hit points", "maximum hit points", "donations", "item's charges"};
    for (const char* plural : kPlural)
        if (what == QLatin1String(plural)) return true;
    return false;
}

// ---- the two layouts -----------------------------------------------------------

namespace {
// Where the fields go: the retrieved record holds fields 3 to 17 and 21 to
// 42 of the upload record, with the online id moved from field 2 to
// between the guild reward level and the kills.
using Slot = qint64 Character::*;
constexpr Slot kStats[] = {&Character::str,       &Character::intel,   &Character::wis,
                           &Character::con,       &Character::dex,     &Character::hitpoints,
                           &Character::mana,      &Character::hitpointsMax, &Character::manaMax,
                           &Character::level,     &Character::exp,     &Character::gold,
                           &Character::bankGold};
constexpr Slot kRegens[] = {&Character::hpRegen, &Character::attackSpeed, &Character::manaRegen};
constexpr Slot kMiddle[] = {&Character::dungeon,    &Character::drunk,      &Character::deaths,
                            &Character::wimpy,      &Character::donations,  &Character::mantra1Max,
                            &Character::mantra2Max, &Character::mantra3Max, &Character::mantra4Max,
                            &Character::mantra5Max, &Character::guildExp,   &Character::spellEnergy,
                            &Character::guildExpGained};
constexpr Slot kOnlineId[] = {&Character::onlineId};
constexpr Slot kTail[] = {&Character::kills,          &Character::race,     &Character::sex,
                          &Character::dodge,          &Character::parry,    &Character::criticalStrike,
                          &Character::ironSkin,       &Character::ironBreaker, &Character::minutesPlayed};

// How one layout turns a field's text into a number or a count.
struct Reading {
    std::optional<qint64> (*number)(const QString&);
    std::optional<qint64> (*count)(const QString&);
};

std::optional<qint64> DataFileNumber(const QString& text);

// Reads the fields from index `at` on into the slots `into`, in order;
// false (with the reason) at the first that is no number. Iron Skin holds a
// value of any kind and goes in its text form, in both layouts: it is read
// as the data file takes it, and empty (a skill never trained) as 0.
bool ReadSlots(const QStringList& f, int& at, std::span<const Slot> into, Character& c, const Reading& r,
               QString* fault) {
    for (const Slot slot : into) {
        std::optional<qint64> v;
        if (slot != &Character::ironSkin)
            v = r.number(f[at]);
        else
            v = f[at].trimmed().isEmpty() ? 0 : DataFileNumber(f[at]);
        if (!v) {
            *fault = QStringLiteral("field %1 is not a number").arg(at + 1);
            return false;
        }
        c.*slot = *v;
        ++at;
    }
    return true;
}

// The item groups and spell pairs from field index `at`: the item count,
// its groups, the spell count, its pairs, and nothing after them.
bool ReadItemsAndSpells(const QStringList& f, int at, Character& c, const Reading& r, QString* fault) {
    const auto cutShort = [fault] {
        *fault = QStringLiteral("the record is cut short");
        return false;
    };
    if (at >= f.size()) return cutShort();
    const auto items = r.count(f[at]);
    if (!items) {
        *fault = QStringLiteral("its item count (field %1) is not valid").arg(at + 1);
        return false;
    }
    ++at;
    if (*items > (f.size() - at) / 4) return cutShort();
    for (qint64 i = 0; i < *items; ++i) {
        CharacterItem it;
        qint64* parts[] = {&it.type, &it.prefix, &it.suffix, &it.charges};
        for (qint64* p : parts) {
            const auto v = r.number(f[at]);
            if (!v) {
                *fault = QStringLiteral("field %1 of an item is not a number").arg(at + 1);
                return false;
            }
            *p = *v;
            ++at;
        }
        c.items.push_back(it);
    }
    if (at >= f.size()) return cutShort();
    const auto spells = r.count(f[at]);
    if (!spells) {
        *fault = QStringLiteral("its spell count (field %1) is not valid").arg(at + 1);
        return false;
    }
    ++at;
    // The counts fix the record's length: a "|" inside a text, fields left
    // over or missing make it another record.
    if (*spells > (f.size() - at) / 2 || f.size() - at != 2 * *spells) {
        *fault = QStringLiteral("it holds %1 fields where its counts announce %2")
                     .arg(f.size())
                     .arg(at + 2 * *spells);
        return false;
    }
    for (qint64 j = 0; j < *spells; ++j) {
        CharacterSpell s;
        for (qint64* p : {&s.spell, &s.level}) {
            const auto v = r.number(f[at]);
            if (!v) {
                *fault = QStringLiteral("field %1 of a spell is not a number").arg(at + 1);
                return false;
            }
            *p = *v;
            ++at;
        }
        c.spells.push_back(s);
    }
    return true;
}

// The upload's numbers are written as the wire writes them.
std::optional<qint64> WireNumber(const QString& text) {
    return ParseNumber(text, -std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
}
std::optional<qint64> WireCount(const QString& text) { return ParseNumber(text, 0, std::numeric_limits<qint64>::max()); }
const Reading kUploadReading{WireNumber, WireCount};

// The retrieved record's, as the data file takes a text into a number
// column: blanks around it, a fraction rounded half to even, a written
// exponent. A count is the number its text starts with ("2.5 items" is 2).
std::optional<qint64> DataFileNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    const double r = std::nearbyint(d);
    // Beyond any field; kept as a value no field takes.
    if (std::fabs(r) > 9.0e15) return r < 0 ? -kIronSkinMax - 1 : kIronSkinMax + 1;
    return static_cast<qint64>(r);
}

std::optional<qint64> LeadingCount(const QString& text) {
    const double n = std::nearbyint(mdlPublic::LeadingValue(text));
    if (!(n >= 0 && n <= 9.0e15)) return std::nullopt;
    return static_cast<qint64>(n);
}

const Reading kRetrievedReading{DataFileNumber, LeadingCount};

// Where a layout keeps its fields: from index `first` on, the numbers
// before the name, the name and the description, the numbers after them,
// the hardcore flag, then the items and spells.
struct Layout {
    int first;
    std::vector<std::span<const Slot>> before, after;
    Reading reading;
    bool flagIsWord;  // the flag must be "True" or "False"
};

std::optional<Character> Read(const QStringList& f, const Layout& layout, QString* fault) {
    QString ignored;
    if (!fault) fault = &ignored;
    qsizetype fixed = layout.first + 2 + 1;
    for (const auto& group : layout.before) fixed += static_cast<qsizetype>(group.size());
    for (const auto& group : layout.after) fixed += static_cast<qsizetype>(group.size());
    // At least the item count follows.
    if (f.size() <= fixed) {
        *fault = QStringLiteral("the record is cut short");
        return std::nullopt;
    }
    Character c;
    int at = layout.first;
    for (const auto& group : layout.before)
        if (!ReadSlots(f, at, group, c, layout.reading, fault)) return std::nullopt;
    c.name = f[at++];
    c.description = f[at++];
    for (const auto& group : layout.after)
        if (!ReadSlots(f, at, group, c, layout.reading, fault)) return std::nullopt;
    if (layout.flagIsWord && f[at] != QLatin1String("True") && f[at] != QLatin1String("False")) {
        *fault = QStringLiteral("the hardcore flag is neither \"True\" nor \"False\"");
        return std::nullopt;
    }
    c.hardcore = f[at++] == QLatin1String("True");
    if (!ReadItemsAndSpells(f, at, c, layout.reading, fault)) return std::nullopt;
    return c;
}
}  // namespace

std::optional<Character> ReadUploadRecord(const QStringList& f, QString* fault) {
    // Fields 2 on: the online id, the texts, the numbers to the regenerations
    // and the rest in place.
    static const Layout upload{1, {kOnlineId}, {kStats, kRegens, kMiddle, kTail}, kUploadReading, true};
    return Read(f, upload, fault);
}

std::optional<Character> ReadRetrievedRecord(const QStringList& f, QString* fault) {
    // Fields 3 on: the texts, the numbers without the regenerations, the
    // online id after the guild reward level.
    static const Layout retrieved{2, {}, {kStats, kMiddle, kOnlineId, kTail}, kRetrievedReading, false};
    return Read(f, retrieved, fault);
}

}  // namespace wire
