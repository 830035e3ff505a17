#pragma once
// Content for the item tests: a few templates, attributes and their effects
// over the fourteen statistics, chosen so that each level window has a known
// set of candidates.
#include "support/content_text.h"
#include "support/fixture_db.h"

#include <QMap>
#include <QString>

namespace itemsfx {

struct Template {
    int type;
    const char* name;
    int cat;
    int level;
    int worth;
    int base = 0;
    bool unique = false;
    int prefix = 1;
    int suffix = 1;
    int useCharge = 0;
};

inline QString TemplateText(const Template& t) {
    return contenttext::ItemTypeText({t.type, QString::fromUtf8(t.name), t.cat, t.level, t.worth, t.base, t.unique,
                                      t.prefix, t.suffix, t.useCharge ? 1 : 0, t.useCharge ? 25 : 0, t.useCharge, QString()});
}

// Windows of the ordinary draw: level 1 Club, Cap (Stick is level 0); level 2
// only the unique Relic Blade; level 3 Long Sword, Helm; level 4 Buckler.
// Unique draws: level 2 Relic Blade, level 3 Crown of Kings, level 7 Titan Ring.
inline QString ItemTypes() {
    const Template ts[] = {
        {10, "Club", 1, 1, 10, 8},
        {11, "Cap", 2, 1, 5, 2},
        {12, "Relic Blade", 1, 2, 100, 12, true, 2, 3},
        {13, "Long Sword", 1, 3, 30, 15},
        {14, "Helm", 2, 3, 20, 4},
        {15, "Buckler", 4, 4, 25, 3},
        {16, "Stick", 1, 0, 2, 1},
        {100001, "Healing Draught", 0, 999, 15, 0, false, 1, 1, 3},
        {100300, "Crown of Kings", 2, 3, 500, 6, true, 4, 2},
        {100400, "Titan Ring", 8, 7, 900, 0, true, 300, 1},
    };
    QString s;
    for (const Template& t : ts) s += TemplateText(t) + QLatin1Char('\n');
    // One template with the optional texts filled in.
    s += QStringLiteral(
        "Type_Num: 20\nType_Name: Singing Blade\nCat_Num: 1\nLevel: 900\nWorth: 70\nBase: 11\nUnique: False\n"
        "Prefix: 1\nsuffix: 1\nUseable: False\nUse_Effect: 0\nUse_Amount: 0\nUse_Charge: 0\n"
        "Effect: 4\nAmount: 6\nPercent_Effect: 12\nEffect_Msg: The blade sings.\nDesc: A blade that hums.\n"
        "Use_Msg: You hum along.\n");
    return s;
}

// Attribute 1 is worth 1 so that its row is seen to count. Levels: 1 Sparrow;
// 3 Badger, Pebble and the weapon-only Keen and Vicious; 200 to 216 one stat
// each (out of every draw window); 300 overflows strength.
inline QString Attributes() {
    struct A { int num; const char* name; const char* desc; int level; int worth; };
    const A as[] = {
        {1, "none", "none", 999, 1},
        {2, "Sparrow", "Light as a sparrow.", 1, 20},
        {3, "Badger", "Hard to put down.", 3, 30},
        {4, "Pebble", "Turns a blow.", 3, 40},
        {101, "Keen", "Sharp.", 3, 50},
        {103, "Vicious", "Cruel.", 3, 55},
        {300, "Titan", "Too strong.", 500, 0},
    };
    QString s;
    for (const A& a : as)
        s += QStringLiteral("Att_Num: %1\nAtt_Name: %2\nAtt_Desc: %3\nLevel: %4\nWorth: %5\n\n")
                 .arg(a.num)
                 .arg(QString::fromUtf8(a.name), QString::fromUtf8(a.desc))
                 .arg(a.level)
                 .arg(a.worth);
    for (int k = 1; k <= 17; ++k)
        s += QStringLiteral("Att_Num: %1\nAtt_Name: Stat%2\nAtt_Desc: Stat %2.\nLevel: 500\nWorth: 3\n\n")
                 .arg(199 + k)
                 .arg(k);
    return s;
}

inline QString Effects() {
    QString s = QStringLiteral("@columns Att_Num Stat_Num Value\n"
                               "2 1 1\n2 13 2\n3 5 40\n4 9 8\n101 7 5\n103 8 10\n300 1 30000\n300 1 30000\n");
    // Attribute 199+k adds 7 to stat k; 216 names a stat that does not exist.
    for (int k = 1; k <= 16; ++k) s += QStringLiteral("%1 %2 7\n").arg(199 + k).arg(k);
    s += QStringLiteral("216 99 7\n");
    return s;
}

// The fourteen names, and three that add nothing: an unknown one and two
// that differ only in case or spacing.
inline QString Stats() {
    return QStringLiteral("@columns Stat_Num Stat_Name\n1 STR\n2 INT\n3 WIS\n4 CON\n5 HP\n6 MANA\n7 DAMAGE\n"
                          "8 ATTACK\n9 AC\n10 HP_REGEN\n11 MANA_REGEN\n12 ATTACK_SPEED\n13 DEX\n14 NONE\n"
                          "15 LUCK\n16 str\n");
}

inline QMap<QString, QString> Content() {
    return {{QStringLiteral("Item_Type"), ItemTypes()},
            {QStringLiteral("Attribute"), Attributes()},
            {QStringLiteral("Effects"), Effects()},
            {QStringLiteral("Stat"), Stats()},
            {QStringLiteral("Item_Category"),
             QStringLiteral("Cat_Num: 1\nCat_Name: Weapon\n\nCat_Num: 2\nCat_Name: Helm\n")}};
}

}  // namespace itemsfx
