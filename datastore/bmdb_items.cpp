// Items: the random and template item factory, item names, the items that
// characters carry as rows of the Item table, and the item categories.
#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "model/random.h"
#include "model/variantconv.h"

namespace {
QString Num(qlonglong n) { return QString::number(n); }

// Ordinary templates lie below this number; random ordinary draws take only those.
constexpr Int32 kFirstSpecialType = 100000;
// The attribute that stands for no attribute.
constexpr Int32 kNoAttribute = 1;

bool IsWeaponOnly(Int32 att) { return att >= 101 && att <= 105; }

// Copies the template row the record set stands on into the item. Stored
// items keep their own type number and charges, so those two are optional.
void CopyTemplate(const Recordset& rs, clsItem& item, bool withTypeNum, bool withUseCharge) {
    auto v = [&rs](const char* c) { return rs.Value(QString::fromLatin1(c)); };
    if (withTypeNum) item.SetTypeNum(conv::CLng(v("Type_Num")));
    item.SetCatNum(conv::CLng(v("Cat_Num")));
    item.SetBaseM(conv::CInt(v("Base")));
    item.SetAmount(conv::CInt(v("Amount")));
    item.SetLevel(conv::CInt(v("Level")));
    if (!conv::IsNull(v("Effect_Msg"))) item.SetEffect_Msg(conv::CStr(v("Effect_Msg")));
    item.SetPercent_Effect(conv::CInt(v("Percent_Effect")));
    item.SetUnique(num::Flag(conv::CBool(v("Unique"))));
    item.SetWorth(num::Add32(item.Worth(), conv::CLng(v("Worth"))));
    if (!conv::IsNull(v("Desc"))) item.SetDesc(conv::CStr(v("Desc")));
    item.SetEffect(conv::CInt(v("Effect")));
    item.SetUseable(num::Flag(conv::CBool(v("Useable"))));
    item.SetUse_Amount(conv::CLng(v("Use_Amount")));
    if (withUseCharge) item.SetUse_Charge(conv::CInt(v("Use_Charge")));
    item.SetUse_Effect(conv::CInt(v("Use_Effect")));
    if (!conv::IsNull(v("Use_Msg"))) item.SetUse_Msg(conv::CStr(v("Use_Msg")));
}

// Moves to a row chosen at random among those in view (there is at least one).
void RowDraw(Recordset& rs) { rs.SetAbsolutePosition(Roll(rs.RecordCount())); }

// Adds an effect's value to the bonus field its stat name stands for; names
// are matched exactly, and "NONE" or any other name adds nothing.
void AddStat(clsBonus& b, const QString& stat, Int16 value) {
    if (stat == QLatin1String("STR")) b.SetStr(num::Add16(b.Str(), value));
    else if (stat == QLatin1String("INT")) b.SetIntel(num::Add16(b.Intel(), value));
    else if (stat == QLatin1String("WIS")) b.SetWis(num::Add16(b.Wis(), value));
    else if (stat == QLatin1String("CON")) b.SetCon(num::Add16(b.Con(), value));
    else if (stat == QLatin1String("HP")) b.SetHP(num::Add16(b.HP(), value));
    else if (stat == QLatin1String("MANA")) b.SetMana(num::Add16(b.Mana(), value));
    else if (stat == QLatin1String("DAMAGE")) b.SetDamage(num::Add16(b.Damage(), value));
    else if (stat == QLatin1String("ATTACK")) b.SetAttackRating(num::Add16(b.AttackRating(), value));
    else if (stat == QLatin1String("AC")) b.SetAC(num::Add16(b.AC(), value));
    else if (stat == QLatin1String("HP_REGEN")) b.SetHPRegen(num::Add16(b.HPRegen(), value));
    else if (stat == QLatin1String("MANA_REGEN")) b.SetManaRegen(num::Add16(b.ManaRegen(), value));
    else if (stat == QLatin1String("ATTACK_SPEED")) b.SetAttackSpeed(num::Add16(b.AttackSpeed(), value));
    else if (stat == QLatin1String("DEX")) b.SetDex(num::Add16(b.Dex(), value));
}
}  // namespace

// ---------------------------------------------------------------------------
// Item generation and naming

std::shared_ptr<clsItem> clsBMDB::Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent, Int16 CatNum) {
    try {
        if (LowerLevel < 1) LowerLevel = 1;
        RandomSeed = mdlPublic::Random_Seed();
        auto item = std::make_shared<clsItem>();
        item->SetItemNum(-2);

        const Int32 a = Roll(100);
        const Int32 b = Roll(100);
        const bool uniqueDraw = a <= MagicPercent && b <= 10;

        const QString window = QStringLiteral("[Level] >= ") + Num(LowerLevel) + QStringLiteral(" AND [Level] <= ") +
                               Num(UpperLevel);
        QString filter = window;
        if (CatNum != -1) filter += QStringLiteral(" AND [Cat_Num] = ") + Num(CatNum);
        filter += uniqueDraw ? QStringLiteral(" AND [Unique] <> 0")
                             : QStringLiteral(" AND [Type_Num] < ") + Num(kFirstSpecialType);
        rsItemType.SetFilter(filter);
        if (rsItemType.RecordCount() <= 0) {
            rsItemType.ClearFilter();
            return item;
        }
        RowDraw(rsItemType);

        Int32 prefix = kNoAttribute;
        Int32 suffix = kNoAttribute;
        if (!uniqueDraw) {
            // No second chance: an ordinary draw that hits a unique template makes nothing.
            if (conv::CBool(rsItemType.Value(QStringLiteral("Unique")))) {
                rsItemType.ClearFilter();
                return item;
            }
            CopyTemplate(rsItemType, *item, true, true);
            rsItemType.ClearFilter();

            if (Roll(100) <= MagicPercent) {
                rsAttribute.SetFilter(window);
                const int count = rsAttribute.RecordCount();
                if (count > 0) {
                    auto drawn = [this] {
                        RowDraw(rsAttribute);
                        return conv::CLng(rsAttribute.Value(QStringLiteral("Att_Num")));
                    };
                    const Int32 k = Roll(5);
                    if (k <= 2) {
                        prefix = drawn();
                    } else if (k <= 4) {
                        suffix = drawn();
                    } else {
                        prefix = drawn();
                        const Int32 second = drawn();
                        if (count >= 2) {
                            suffix = second;
                            while (suffix == prefix) suffix = drawn();
                        }
                    }
                    if (item->CatNum() != 1) {
                        if (IsWeaponOnly(suffix)) suffix = kNoAttribute;
                        if (IsWeaponOnly(prefix)) prefix = kNoAttribute;
                    }
                }
                rsAttribute.ClearFilter();
            }
        } else {
            CopyTemplate(rsItemType, *item, true, true);
            prefix = conv::CLng(rsItemType.Value(QStringLiteral("Prefix")));
            suffix = conv::CLng(rsItemType.Value(QStringLiteral("suffix")));
            rsItemType.ClearFilter();
        }

        if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(prefix))) {
            item->SetPrefixNum(prefix);
            item->SetPrefixDesc(conv::CStr(rsAttribute.Value(QStringLiteral("Att_Desc"))));
        }
        if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(suffix))) {
            item->SetSuffixNum(suffix);
            item->SetSuffixDesc(conv::CStr(rsAttribute.Value(QStringLiteral("Att_Desc"))));
        }
        item->SetLongName(Item_Get_Name(item->TypeNum(), prefix, suffix));
        Apply_Attribute(*item, prefix);
        Apply_Attribute(*item, suffix);
        item->SetItemNum(-1);
        item->SetEquiped(num::False);
        return item;
    } catch (const BMError& e) {
        // A window filter left behind would hide templates and attributes
        // from every later lookup.
        rsItemType.ClearFilter();
        rsAttribute.ClearFilter();
        ReportError(e, QStringLiteral("Error creating item, "));
        return nullptr;
    }
}

std::shared_ptr<clsItem> clsBMDB::Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) {
    if (!Find_Record(rsItemType, QStringLiteral("[Type_Num] = ") + Num(TypeNum))) return nullptr;
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(-3);
    item->SetTypeNum(TypeNum);
    CopyTemplate(rsItemType, *item, false, true);
    if (item->Unique()) {
        PrefixNum = conv::CLng(rsItemType.Value(QStringLiteral("Prefix")));
        SuffixNum = conv::CLng(rsItemType.Value(QStringLiteral("suffix")));
    }
    if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(PrefixNum))) {
        item->SetPrefixNum(PrefixNum);
        item->SetPrefixDesc(conv::CStr(rsAttribute.Value(QStringLiteral("Att_Desc"))));
        if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(SuffixNum))) {
            item->SetSuffixNum(SuffixNum);
            item->SetSuffixDesc(conv::CStr(rsAttribute.Value(QStringLiteral("Att_Desc"))));
        }
    }
    Apply_Attribute(*item, PrefixNum);
    Apply_Attribute(*item, SuffixNum);
    item->SetLongName(Item_Get_Name(item->TypeNum(), item->PrefixNum(), item->SuffixNum()));
    return item;
}

QString clsBMDB::Item_Get_Name(Int32 TypeNum, Int32 PrefixNum, Int32 SuffixNum) {
    try {
        rsItemType.ClearFilter();
        Find_Record(rsItemType, QStringLiteral("[Type_Num] = ") + Num(TypeNum));
        // Read even when the search failed: an unknown type is an error.
        QString name = conv::CStr(rsItemType.Value(QStringLiteral("Type_Name")));
        if (!conv::CBool(rsItemType.Value(QStringLiteral("Unique")))) {
            rsAttribute.ClearFilter();
            if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(PrefixNum)) &&
                conv::CLng(rsAttribute.Value(QStringLiteral("Att_Num"))) != kNoAttribute)
                name = conv::CStr(rsAttribute.Value(QStringLiteral("Att_Name"))) + QLatin1Char(' ') + name;
            if (Find_Record(rsAttribute, QStringLiteral("[Att_Num] = ") + Num(SuffixNum)) &&
                conv::CLng(rsAttribute.Value(QStringLiteral("Att_Num"))) != kNoAttribute)
                name += QStringLiteral(" of the ") + conv::CStr(rsAttribute.Value(QStringLiteral("Att_Name")));
        }
        return name;
    } catch (const BMError& e) {
        ReportError(e);
        return QString();
    }
}

void clsBMDB::Apply_Attribute(clsItem& objItem, Int32 AttNum) {
    rsAttribute.ClearFilter();
    if (!Find_Record(rsAttribute, QStringLiteral("Att_Num = ") + Num(AttNum))) return;
    rsEffects.ClearFilter();
    if (mdlPublic::Filter_Recordset(rsEffects, QStringLiteral("Att_Num = ") + Num(AttNum))) {
        clsBonus& bonus = *objItem.Bonuses();
        rsEffects.MoveFirst();
        while (!rsEffects.IsEOF()) {
            if (Find_Record(rsStat, QStringLiteral("Stat_Num = ") + Num(conv::CLng(rsEffects.Value(QStringLiteral("Stat_Num"))))))
                AddStat(bonus, conv::CStr(rsStat.Value(QStringLiteral("Stat_Name"))),
                        conv::CInt(rsEffects.Value(QStringLiteral("Value"))));
            rsEffects.MoveNext();
        }
    }
    objItem.SetWorth(num::Add32(objItem.Worth(), conv::CLng(rsAttribute.Value(QStringLiteral("Worth")))));
}
