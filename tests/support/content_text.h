#pragma once
// Records of the content's source format (data/*.txt) for test fixtures.
#include <QFile>
#include <QMap>
#include <QString>

namespace contenttext {

// The game's own source of a content table (data/<table>.txt), "" when
// there is none.
inline QString ShippedSource(const QString& table) {
    QFile f(QStringLiteral(BM_SOURCE_DIR "/data/") + table + QStringLiteral(".txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One Item_Type record; a template with a use effect is usable.
struct ItemType {
    int type;
    QString name;
    int cat;
    int level;
    int worth;
    int base = 0;
    bool unique = false;
    int prefix = 1;
    int suffix = 1;
    int useEffect = 0;
    int useAmount = 0;
    int useCharge = 0;
    QString useMsg;  // no line when empty
};

inline QString ItemTypeText(const ItemType& t) {
    const auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    QString s = QStringLiteral(
                    "Type_Num: %1\nType_Name: %2\nCat_Num: %3\nLevel: %4\nWorth: %5\nBase: %6\nUnique: %7\n"
                    "Prefix: %8\nsuffix: %9\nUseable: %10\nUse_Effect: %11\nUse_Amount: %12\nUse_Charge: %13\n"
                    "Effect: 0\nAmount: 0\nPercent_Effect: 0\n")
                    .arg(t.type)
                    .arg(t.name)
                    .arg(t.cat)
                    .arg(t.level)
                    .arg(t.worth)
                    .arg(t.base)
                    .arg(flag(t.unique))
                    .arg(t.prefix)
                    .arg(t.suffix)
                    .arg(flag(t.useEffect != 0))
                    .arg(t.useEffect)
                    .arg(t.useAmount)
                    .arg(t.useCharge);
    if (!t.useMsg.isEmpty()) s += QStringLiteral("Use_Msg: ") + t.useMsg + QLatin1Char('\n');
    return s;
}

// Three categories (0 Miscellaneous, 1 Weapon, 2 Helm), the attributes
// 1 "none", 2 "Keen" (Sharp.) and 3 "of Might" (Strong., +5 STR), by table.
inline QMap<QString, QString> SmallItemTables() {
    return {{QStringLiteral("Item_Category"),
             QStringLiteral("Cat_Num: 0\nCat_Name: Miscellaneous\n\nCat_Num: 1\nCat_Name: Weapon\n\n"
                            "Cat_Num: 2\nCat_Name: Helm\n")},
            {QStringLiteral("Attribute"),
             QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 999\nWorth: 0\n\n"
                            "Att_Num: 2\nAtt_Name: Keen\nAtt_Desc: Sharp.\nLevel: 1\nWorth: 0\n\n"
                            "Att_Num: 3\nAtt_Name: of Might\nAtt_Desc: Strong.\nLevel: 1\nWorth: 0\n")},
            {QStringLiteral("Stat"), QStringLiteral("@columns Stat_Num Stat_Name\n1 STR\n")},
            {QStringLiteral("Effects"), QStringLiteral("@columns Att_Num Stat_Num Value\n3 1 5\n")}};
}

}  // namespace contenttext
