#pragma once
// A small data file for the adventure's tests: the corpse template (item
// type 0), a helm and a sword, the attribute "none" and the tables the store
// opens.
#include "support/fixture_db.h"

#include <QMap>
#include <QString>

namespace advtest {

inline QString ItemTypeRow(int num, const char* name, int cat) {
    return QStringLiteral(
               "Type_Num: %1\nType_Name: %2\nCat_Num: %3\nBase: 1\nWorth: 5\nAmount: 0\nEffect: 0\nEffect_Msg: ~\n"
               "Percent_Effect: 0\nUnique: False\nDesc: ~\nLevel: 1\nUseable: False\nUse_Amount: 0\nUse_Charge: 0\n"
               "Use_Effect: 0\nUse_Msg: ~\nPrefix: 1\nsuffix: 1\n\n")
        .arg(num)
        .arg(QString::fromLatin1(name))
        .arg(cat);
}

inline QMap<QString, QString> AdventureContent(bool withCorpse = true) {
    QString types = ItemTypeRow(10, "Sword", 1) + ItemTypeRow(100249, "Helm of Clarity", 2);
    if (withCorpse) types = ItemTypeRow(0, "Corpse", 0) + types;
    return {{QStringLiteral("Attribute"), QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 0\nWorth: 0\n")},
            {QStringLiteral("Stat"), QStringLiteral("Stat_Num: 1\nStat_Name: AC\n")},
            {QStringLiteral("Effects"), QStringLiteral("@columns Att_Num Stat_Num Value\n")},
            {QStringLiteral("Item_Category"), QStringLiteral("Cat_Num: 0\nCat_Name: Misc\n\nCat_Num: 1\nCat_Name: Weapon\n\nCat_Num: 2\nCat_Name: Helm\n")},
            {QStringLiteral("Item_Type"), types}};
}

}  // namespace advtest
