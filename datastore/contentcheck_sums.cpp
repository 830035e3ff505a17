#include "datastore/contentcheck_internal.h"

#include "datastore/bmdb.h"
#include "model/bonus.h"
#include "model/gamerules.h"

#include <algorithm>
#include <array>

namespace contentcheck::parts {
namespace {

QString TooFar(qint64 sum) { return sum < 0 ? QStringLiteral("too small") : QStringLiteral("too large"); }

// The bonus fields an item's effects add up in, as the store keeps them.
using Fields = std::array<qint64, 13>;
Fields FieldsOf(const clsBonus& b) {
    return {b.Str(), b.Intel(), b.Wis(), b.Con(), b.Dex(), b.HP(), b.Mana(), b.AttackRating(), b.AttackSpeed(),
            b.Damage(), b.HPRegen(), b.ManaRegen(), b.AC()};
}

}  // namespace

// The most an item may be worth: its template's worth with the attribute
// of the largest worth as both its prefix and its suffix. Sums already
// told as beyond what an item is worth (ItemFaults) are left out. Only
// the rows judged sound are summed.
Checker::Dearest Checker::DearestItem(std::optional<qint64> first, std::optional<qint64> last) {
    Dearest d;
    const auto& types = Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
    const auto& typeWorths = Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"));
    const auto& attWorths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
    const std::optional<std::size_t> dearest = DearestAttribute();
    if (!dearest) return d;
    d.attribute = *dearest;
    if (2 * attWorths[d.attribute] > rules::kMostOnePayment) return d;
    // A row that names no template takes any item (a First_Type of 0 too).
    const bool any = !first || *first == 0;
    for (const std::size_t t : SoundRows("Item_Type")) {
        if (!any && (types[t] < *first || types[t] > last.value_or(*first))) continue;
        const qint64 worth = typeWorths[t] + 2 * attWorths[d.attribute];
        if (worth > d.worth && worth <= rules::kMostOnePayment) {
            d.worth = worth;
            d.type = t;
        }
    }
    return d;
}

std::optional<QString> Checker::CoinFault(qint64 times, qint64 script, std::optional<qint64> first,
                                          std::optional<qint64> last) {
    const Dearest d = DearestItem(first, last);
    if (d.worth < 0 || static_cast<double>(d.worth) * static_cast<double>(times) <= rules::kMostOnePayment)
        return std::nullopt;
    return QStringLiteral("holds %1, too large: an item of Type_Num %2 (worth %3) with attribute %4 (worth %5) as "
                          "its prefix and its suffix, given to the row of Script_Num %6, would pay %7 gold, "
                          "where the game takes only 0 to %8 as one payment")
        .arg(times)
        .arg(Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"))[d.type])
        .arg(Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"))[d.type])
        .arg(Column(QStringLiteral("Attribute"), QStringLiteral("Att_Num"))[d.attribute])
        .arg(Column(QStringLiteral("Attribute"), QStringLiteral("Worth"))[d.attribute])
        .arg(script)
        .arg(static_cast<double>(d.worth) * static_cast<double>(times), 0, 'f', 0)
        .arg(rules::kMostOnePayment);
}

// An item's worth and bonuses at the content's extremes, summed as the
// store sums them (clsBMDB::WorthPlus, clsBMDB::AddStat): the template's
// worth, then the prefix's effects and worth, then the suffix's. An item
// may be of any template with any two attributes, the same one twice too
// (a stored or traded item names them by number), so the largest parts
// together must still be a worth the game takes. Every part is 0 or
// more (its own rule), so the smallest sum is never below 0. A table
// that lacks a column is left out (its missing columns are told).
void Checker::ItemFaults() {
    if (!Read(QStringLiteral("Attribute"))) return;
    const auto& atts = Column(QStringLiteral("Attribute"), QStringLiteral("Att_Num"));
    const auto& attWorths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
    const std::optional<std::size_t> dearest = DearestAttribute();
    if (!dearest) return;
    const std::size_t a = *dearest;
    const qint64 high = attWorths[a];
    const qint64 most = rules::kMostOnePayment;
    if (2 * high > most) {
        // Every template with it is worth too much: the attribute is told alone.
        Add(At("Attribute", a, QStringLiteral("Att_Num %1").arg(atts[a]), "Worth",
               QStringLiteral("holds %1, too large: an item with it as its prefix and its suffix would be worth "
                              "%2, where the game takes only 0 to %3 as an item's worth")
                   .arg(high)
                   .arg(2 * high)
                   .arg(most)));
    } else if (Read(QStringLiteral("Item_Type"))) {
        const auto& types = Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
        const auto& typeWorths = Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"));
        for (const std::size_t t : SoundRows("Item_Type")) {
            if (typeWorths[t] + 2 * high <= most) continue;
            Add(At("Item_Type", t, QStringLiteral("Type_Num %1").arg(types[t]), "Worth",
                   QStringLiteral("holds %1, too large: an item of it with attribute %2 (worth %3) as its "
                                  "prefix and its suffix would be worth %4, where the game takes only 0 to %5 "
                                  "as an item's worth")
                       .arg(typeWorths[t])
                       .arg(atts[a])
                       .arg(high)
                       .arg(typeWorths[t] + 2 * high)
                       .arg(most)));
        }
    }
    if (!Read(QStringLiteral("Effects")) || !Read(QStringLiteral("Stat"))) return;
    std::vector<qint64> sound;
    for (const std::size_t i : SoundRows("Attribute")) sound.push_back(atts[i]);
    BonusFaults(sound);
}

// The sound row of Attribute of the largest worth (the first of them).
std::optional<std::size_t> Checker::DearestAttribute() {
    const auto& worths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
    std::optional<std::size_t> a;
    for (const std::size_t i : SoundRows("Attribute"))
        if (!a || worths[i] > worths[*a]) a = i;
    return a;
}

void Checker::BonusFaults(const std::vector<qint64>& atts) {
    // The first row of each number, as a lookup finds it, of those whose
    // number and name are sound.
    QHash<qint64, QString> statNames;
    const TableRows& statRows = Rows("Stat");
    Statement stats(c_, QStringLiteral("SELECT rowid, [Stat_Num], [Stat_Name] FROM [Stat] ORDER BY rowid"));
    while (stats.Next())
        if (statRows.Sound(stats.Whole(0), {QStringLiteral("Stat_Num"), QStringLiteral("Stat_Name")}) &&
            !statNames.contains(stats.Whole(1)))
            statNames.insert(stats.Whole(1), stats.Value(2).toString());
    const auto& effAtts = Column(QStringLiteral("Effects"), QStringLiteral("Att_Num"));
    const auto& effStats = Column(QStringLiteral("Effects"), QStringLiteral("Stat_Num"));
    const auto& effValues = Column(QStringLiteral("Effects"), QStringLiteral("Value"));
    QHash<qint64, std::vector<std::size_t>> effectsOf;  // in the order the store applies them
    for (const std::size_t e : SoundRows("Effects")) effectsOf[effAtts[e]].push_back(e);

    // One attribute's effects added to the bonuses; the place of the one
    // that leaves its field's range, if any. The fields' highest and
    // lowest on the way are noted.
    struct Reach {
        Fields total{}, highest{}, lowest{};
    };
    const auto apply = [&](clsBonus& b, qint64 att, Reach* reach) -> std::optional<std::size_t> {
        for (const std::size_t e : effectsOf.value(att)) {
            const auto name = statNames.constFind(effStats[e]);
            if (name == statNames.constEnd()) continue;
            try {
                clsBMDB::AddStat(b, *name, static_cast<Int16>(effValues[e]));
            } catch (const BMError&) {
                return e;
            }
            if (!reach) continue;
            reach->total = FieldsOf(b);
            for (std::size_t f = 0; f < reach->total.size(); ++f) {
                reach->highest[f] = std::max(reach->highest[f], reach->total[f]);
                reach->lowest[f] = std::min(reach->lowest[f], reach->total[f]);
            }
        }
        return std::nullopt;
    };
    // The effect that left its field's range on top of the bonuses b
    // held, told once whichever items reach it.
    std::set<std::size_t> told;
    const auto fault = [&](std::size_t e, const clsBonus& b, const QString& item) {
        if (!told.insert(e).second) return;
        clsBonus one;
        clsBMDB::AddStat(one, statNames.value(effStats[e]), 1);
        const Fields before = FieldsOf(b), unit = FieldsOf(one);
        const std::size_t f = static_cast<std::size_t>(std::find(unit.begin(), unit.end(), 1) - unit.begin());
        const qint64 sum = (f < before.size() ? before[f] : 0) + effValues[e];
        Add(At("Effects", e, QStringLiteral("Att_Num %1, Stat_Num %2").arg(effAtts[e]).arg(effStats[e]), "Value",
               QStringLiteral("holds %1, %2: %3 would have %4 in its %5 bonus, beyond %6, the range the "
                              "game keeps it in")
                   .arg(effValues[e])
                   .arg(TooFar(sum))
                   .arg(item)
                   .arg(sum)
                   .arg(statNames.value(effStats[e]))
                   .arg(RangeOf(ColumnKind::Whole16))));
    };

    std::vector<Reach> reach(atts.size());
    for (std::size_t a = 0; a < atts.size(); ++a) {
        clsBonus b;
        if (const auto e = apply(b, atts[a], &reach[a]))
            fault(*e, b, QStringLiteral("an item with attribute %1").arg(atts[a]));
    }
    // Two attributes together only once each reaches its fields alone:
    // an attribute beyond them would make every pair with it a fault.
    if (!told.empty()) return;
    // For each field the pair that reaches furthest either way: the
    // prefix whose effects end highest (lowest), then the suffix whose
    // effects climb (fall) furthest on the way.
    for (std::size_t f = 0; f < Fields().size(); ++f)
        for (const bool up : {true, false}) {
            const auto by = [&](auto field) {
                return static_cast<std::size_t>(
                    std::max_element(reach.begin(), reach.end(),
                                     [&](const Reach& x, const Reach& y) {
                                         return up ? field(x)[f] < field(y)[f] : field(x)[f] > field(y)[f];
                                     }) -
                    reach.begin());
            };
            const std::size_t prefix = by([](const Reach& r) { return r.total; });
            const std::size_t suffix = by([up](const Reach& r) { return up ? r.highest : r.lowest; });
            clsBonus b;
            apply(b, atts[prefix], nullptr);
            if (const auto e = apply(b, atts[suffix], nullptr))
                fault(*e, b,
                      QStringLiteral("an item with attribute %1 as its prefix and attribute %2 as its suffix")
                          .arg(atts[prefix])
                          .arg(atts[suffix]));
        }
}

}  // namespace contentcheck::parts
