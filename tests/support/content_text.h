#pragma once
// Records of the content's source format (data/*.txt) for test fixtures.
#include <QString>

namespace contenttext {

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

}  // namespace contenttext
