// Items: the random and template item factory, item names, the items that
// characters carry as rows of the Item table, and the item categories.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/random.h"
#include "model/variantconv.h"

using bmdb::Num;

namespace {

// Ordinary templates lie below this number; random ordinary draws take only those.
constexpr Int32 kFirstSpecialType = 100000;
// The attribute that stands for no attribute.
constexpr Int32 kNoAttribute = 1;

// Attribute numbers 101 to 105 inclusive count as weapon-only; Create_Item drops them from any
// drawn item whose category number is not 1.
bool IsWeaponOnly(Int32 att) { return att >= 101 && att <= 105; }

// Copies the template row the record set stands on into the item. Stored
// items keep their own type number and charges, so those two are optional.
void CopyTemplate(const Recordset& rs, clsItem& item, bool withTypeNum, bool withUseCharge) {
    // Shorthand that reads a column of the row the record set currently stands on.
    auto v = [&rs](const char* c) { return rs.Value(c); };
    // Item_Make and ItemFromRow set the type number themselves before copying, so they pass false
    // here.
    if (withTypeNum) item.SetTypeNum(conv::CLng(v("Type_Num")));
    item.SetCatNum(conv::CLng(v("Cat_Num")));
    item.SetBaseM(conv::CInt(v("Base")));
    item.SetAmount(conv::CInt(v("Amount")));
    item.SetLevel(conv::CInt(v("Level")));
    // A Null text column leaves the item's existing text as it was, rather than setting it to an
    // empty text.
    if (!conv::IsNull(v("Effect_Msg"))) item.SetEffect_Msg(conv::CStr(v("Effect_Msg")));
    item.SetPercent_Effect(conv::CInt(v("Percent_Effect")));
    item.SetUnique(num::Flag(conv::CBool(v("Unique"))));
    // The template's worth is added to whatever worth the item already holds, so attribute worth
    // added later by Apply_Attribute accumulates on top of it.
    item.SetWorth(clsBMDB::WorthPlus(item.Worth(), conv::CLng(v("Worth"))));
    if (!conv::IsNull(v("Desc"))) item.SetDesc(conv::CStr(v("Desc")));
    item.SetEffect(conv::CInt(v("Effect")));
    item.SetUseable(num::Flag(conv::CBool(v("Useable"))));
    item.SetUse_Amount(conv::CLng(v("Use_Amount")));
    // ItemFromRow passes false because a stored row keeps its own remaining charges.
    if (withUseCharge) item.SetUse_Charge(conv::CInt(v("Use_Charge")));
    item.SetUse_Effect(conv::CInt(v("Use_Effect")));
    if (!conv::IsNull(v("Use_Msg"))) item.SetUse_Msg(conv::CStr(v("Use_Msg")));
}

}  // namespace

// Every worth sum in this file goes through this one helper, both for templates and for
// attributes.
Int32 clsBMDB::WorthPlus(Int32 worth, Int32 part) { return num::Add32(worth, part); }

namespace {
// The bonus field each stat name adds to, as the content's Stat rows name
// them (matched exactly).
struct StatField {
    const char* name;
    Int16 (clsBonus::*get)() const;
    void (clsBonus::*set)(num::In16);
};
// The table's order is also the order StatNames returns.
constexpr StatField kStatFields[] = {
    {"STR", &clsBonus::Str, &clsBonus::SetStr},
    {"INT", &clsBonus::Intel, &clsBonus::SetIntel},
    {"WIS", &clsBonus::Wis, &clsBonus::SetWis},
    {"CON", &clsBonus::Con, &clsBonus::SetCon},
    {"HP", &clsBonus::HP, &clsBonus::SetHP},
    {"MANA", &clsBonus::Mana, &clsBonus::SetMana},
    {"DAMAGE", &clsBonus::Damage, &clsBonus::SetDamage},
    {"ATTACK", &clsBonus::AttackRating, &clsBonus::SetAttackRating},
    {"AC", &clsBonus::AC, &clsBonus::SetAC},
    {"HP_REGEN", &clsBonus::HPRegen, &clsBonus::SetHPRegen},
    {"MANA_REGEN", &clsBonus::ManaRegen, &clsBonus::SetManaRegen},
    {"ATTACK_SPEED", &clsBonus::AttackSpeed, &clsBonus::SetAttackSpeed},
    {"DEX", &clsBonus::Dex, &clsBonus::SetDex},
};
// The stat an effect may name that adds to no field.
constexpr const char* kNoStat = "NONE";
}  // namespace

// Searches the table from the top for an exact, case-sensitive match and adds through num::Add16.
// A name with no match, "NONE" included, changes nothing.
void clsBMDB::AddStat(clsBonus& b, const QString& stat, Int16 value) {
    for (const StatField& f : kStatFields)
        if (stat == QLatin1String(f.name)) {
            (b.*f.set)(num::Add16((b.*f.get)(), value));
            return;
        }
}

const QStringList& clsBMDB::StatNames() {
    // The list is built once, on the first call: the 13 field names in table order, then "NONE",
    // 14 names in all.
    static const QStringList names = [] {
        QStringList n;
        for (const StatField& f : kStatFields) n << QString::fromLatin1(f.name);
        n << QString::fromLatin1(kNoStat);
        return n;
    }();
    return names;
}

// ---------------------------------------------------------------------------
// Item generation and naming

std::shared_ptr<clsItem> clsBMDB::Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent, Int16 CatNum) {
    try {
        // A lower bound below 1 is raised to 1 before it enters the level filter.
        if (LowerLevel < 1) LowerLevel = 1;
        // The seed is refreshed before any of the draws below.
        RandomSeed = mdlPublic::Random_Seed();
        auto item = std::make_shared<clsItem>();
        // -2 marks an item still being built. A blank item returned early keeps it, and a finished
        // item is set to -1 further down.
        item->SetItemNum(-2);

        const Int32 a = Roll(100);
        const Int32 b = Roll(100);
        // Both rolls must pass, so the chance is MagicPercent/100 × 10/100: with MagicPercent 50,
        // that is 0.5 × 0.1 = 5%.
        const bool uniqueDraw = a <= MagicPercent && b <= 10;

        // An inclusive level range; the same text later filters the attributes.
        const QString window = QStringLiteral("[Level] >= ") + Num(LowerLevel) + QStringLiteral(" AND [Level] <= ") +
                               Num(UpperLevel);
        QString filter = window;
        // A CatNum of -1 means any category.
        if (CatNum != -1) filter += QStringLiteral(" AND [Cat_Num] = ") + Num(CatNum);
        // A unique draw takes only templates flagged Unique; an ordinary draw takes only type
        // numbers below 100000.
        filter += uniqueDraw ? QStringLiteral(" AND [Unique] <> 0")
                             : QStringLiteral(" AND [Type_Num] < ") + Num(kFirstSpecialType);
        rsItemType.SetFilter(filter);
        // With no matching template the filter is cleared and a blank item is returned, not a null
        // pointer.
        if (rsItemType.RecordCount() <= 0) {
            rsItemType.ClearFilter();
            return item;
        }
        bmdb::Move_To_Random_Row(rsItemType);

        Int32 prefix = kNoAttribute;
        Int32 suffix = kNoAttribute;
        if (!uniqueDraw) {
            // No second chance: an ordinary draw that hits a unique template makes nothing.
            if (conv::CBool(rsItemType.Value("Unique"))) {
                rsItemType.ClearFilter();
                return item;
            }
            CopyTemplate(rsItemType, *item, true, true);
            rsItemType.ClearFilter();

            // A second, independent roll decides whether an ordinary item gets attributes at all.
            if (Roll(100) <= MagicPercent) {
                rsAttribute.SetFilter(window);
                const int count = rsAttribute.RecordCount();
                if (count > 0) {
                    // Each call lands on a fresh random row within the level window.
                    auto drawn = [this] {
                        bmdb::Move_To_Random_Row(rsAttribute);
                        return conv::CLng(rsAttribute.Value("Att_Num"));
                    };
                    // 1–2 gives a prefix only (40%), 3–4 a suffix only (40%), 5 both (20%).
                    const Int32 k = Roll(5);
                    if (k <= 2) {
                        prefix = drawn();
                    } else if (k <= 4) {
                        suffix = drawn();
                    } else {
                        prefix = drawn();
                        // The second draw is taken even when the window holds a single attribute;
                        // it is then discarded and the suffix stays at no attribute.
                        const Int32 second = drawn();
                        if (count >= 2) {
                            suffix = second;
                            while (suffix == prefix) suffix = drawn();
                        }
                    }
                    // Outside category 1 a weapon-only attribute falls back to no attribute.
                    if (item->CatNum() != 1) {
                        if (IsWeaponOnly(suffix)) suffix = kNoAttribute;
                        if (IsWeaponOnly(prefix)) prefix = kNoAttribute;
                    }
                }
                rsAttribute.ClearFilter();
            }
        } else {
            // A unique template fixes its own attributes in its Prefix and suffix columns.
            CopyTemplate(rsItemType, *item, true, true);
            prefix = conv::CLng(rsItemType.Value("Prefix"));
            suffix = conv::CLng(rsItemType.Value("suffix"));
            rsItemType.ClearFilter();
        }

        // The number and description are recorded only when the attribute row exists; kNoAttribute
        // is looked up like any other number.
        if (Lookup(rsAttribute, "[Att_Num]", prefix)) {
            item->SetPrefixNum(prefix);
            item->SetPrefixDesc(conv::CStr(rsAttribute.Value("Att_Desc")));
        }
        if (Lookup(rsAttribute, "[Att_Num]", suffix)) {
            item->SetSuffixNum(suffix);
            item->SetSuffixDesc(conv::CStr(rsAttribute.Value("Att_Desc")));
        }
        // The name is built from the final numbers, after the weapon-only check.
        item->SetLongName(Item_Get_Name(item->TypeNum(), prefix, suffix));
        Apply_Attribute(*item, prefix);
        Apply_Attribute(*item, suffix);
        // -1 marks a finished item that has no stored row yet.
        item->SetItemNum(-1);
        item->SetEquiped(num::False);
        return item;
    } catch (const BMError& e) {
        // A window filter left behind would hide templates and attributes
        // from every later lookup.
        rsItemType.ClearFilter();
        rsAttribute.ClearFilter();
        // Only an error yields a null pointer here; the early exits above return a blank item.
        ReportError(e, QStringLiteral("Error creating item, "));
        return nullptr;
    }
}

std::shared_ptr<clsItem> clsBMDB::Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) {
    // An unknown type number yields a null pointer.
    if (!Lookup(rsItemType, "[Type_Num]", TypeNum)) return nullptr;
    auto item = std::make_shared<clsItem>();
    // -3 marks an item made from given numbers rather than drawn.
    item->SetItemNum(-3);
    item->SetTypeNum(TypeNum);
    CopyTemplate(rsItemType, *item, false, true);
    // A unique template overrides the attribute numbers the caller passed.
    if (item->Unique()) {
        PrefixNum = conv::CLng(rsItemType.Value("Prefix"));
        SuffixNum = conv::CLng(rsItemType.Value("suffix"));
    }
    if (Lookup(rsAttribute, "[Att_Num]", PrefixNum)) {
        item->SetPrefixNum(PrefixNum);
        item->SetPrefixDesc(conv::CStr(rsAttribute.Value("Att_Desc")));
        // The suffix's number and description are recorded only when the prefix was found; the two
        // calls below apply both attributes either way.
        if (Lookup(rsAttribute, "[Att_Num]", SuffixNum)) {
            item->SetSuffixNum(SuffixNum);
            item->SetSuffixDesc(conv::CStr(rsAttribute.Value("Att_Desc")));
        }
    }
    Apply_Attribute(*item, PrefixNum);
    Apply_Attribute(*item, SuffixNum);
    // Uses the numbers recorded on the item, which keep the item's own values when a lookup above
    // did not find its attribute.
    item->SetLongName(Item_Get_Name(item->TypeNum(), item->PrefixNum(), item->SuffixNum()));
    return item;
}

QString clsBMDB::Item_Get_Name(Int32 TypeNum, Int32 PrefixNum, Int32 SuffixNum) {
    try {
        // Cleared so the search covers every template, even if a filter was left on the set.
        rsItemType.ClearFilter();
        Lookup(rsItemType, "[Type_Num]", TypeNum);
        // Read even when the search failed: an unknown type is an error.
        QString name = conv::CStr(rsItemType.Value("Type_Name"));
        // A unique template keeps its bare name. Otherwise, prefix name A, type name T and suffix
        // name B give "A T of the B".
        if (!conv::CBool(rsItemType.Value("Unique"))) {
            rsAttribute.ClearFilter();
            if (Lookup(rsAttribute, "[Att_Num]", PrefixNum) &&
                conv::CLng(rsAttribute.Value("Att_Num")) != kNoAttribute)
                name = conv::CStr(rsAttribute.Value("Att_Name")) + QLatin1Char(' ') + name;
            if (Lookup(rsAttribute, "[Att_Num]", SuffixNum) &&
                conv::CLng(rsAttribute.Value("Att_Num")) != kNoAttribute)
                name += QStringLiteral(" of the ") + conv::CStr(rsAttribute.Value("Att_Name"));
        }
        return name;
    } catch (const BMError& e) {
        ReportError(e);
        // An error yields an empty name after it is reported.
        return QString();
    }
}

void clsBMDB::Apply_Attribute(clsItem& objItem, Int32 AttNum) {
    rsAttribute.ClearFilter();
    // An unknown attribute changes nothing, not even the worth.
    if (!Lookup(rsAttribute, "Att_Num", AttNum)) return;
    rsEffects.ClearFilter();
    // When no effect row names the attribute, the bonuses stay as they are but the attribute's
    // worth is still added.
    if (mdlPublic::Filter_Recordset(rsEffects, QStringLiteral("Att_Num = ") + Num(AttNum))) {
        clsBonus& bonus = *objItem.Bonuses();
        rsEffects.MoveFirst();
        while (!rsEffects.IsEOF()) {
            // Each effect's Stat_Num is looked up in the Stat rows; an effect whose stat is
            // missing is skipped.
            if (Lookup(rsStat, "Stat_Num", conv::CLng(rsEffects.Value("Stat_Num"))))
                AddStat(bonus, conv::CStr(rsStat.Value("Stat_Name")),
                        conv::CInt(rsEffects.Value("Value")));
            rsEffects.MoveNext();
        }
    }
    // rsAttribute still stands on the attribute found above, since the loop only moves the effect
    // and stat sets.
    objItem.SetWorth(WorthPlus(objItem.Worth(), conv::CLng(rsAttribute.Value("Worth"))));
}

// ---------------------------------------------------------------------------
// Stored items and categories

namespace {
const QString F_ItemNum = QStringLiteral("Item_Num");
const QString F_PlayerNum = QStringLiteral("Player_Num");

// The filter text for one character's rows, e.g. player 7 gives "Player_Num = 7".
QString PlayerRows(const clsPlayer& p) { return QStringLiteral("Player_Num = ") + Num(p.PlayerNum()); }

// Thrown when a required pointer is null, so that it is reported through the caller's catch like
// any other error.
BMError NoObject() {
    return BMError::ObjectVariableNotSet();
}
}  // namespace

std::shared_ptr<clsItem> clsBMDB::Item_Get(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer) {
    try {
        if (!objPlayer) throw NoObject();
        // The filter procedure leaves a record set alone while its filter
        // shows nothing, so a character without rows must not block the next.
        rsItem.ClearFilter();
        // A character with no rows yields a null pointer.
        if (!mdlPublic::Filter_Recordset(rsItem, PlayerRows(*objPlayer))) return nullptr;
        // The search runs only among this character's rows.
        if (!Find_Record(rsItem, "Item_Num", Item_Num)) return nullptr;
        return ItemFromRow();
    } catch (const BMError& e) {
        ReportError(e);
        return nullptr;
    }
}

namespace {
// Enough for every item a long game meets; past it the kept builds start afresh.
constexpr std::size_t kBuiltMax = 4096;
}  // namespace

// Builds the item for the row rsItem stands on. Builds are kept, keyed by type, prefix and suffix,
// and reused for later rows that differ only in item number, equipped flag and charges.
std::shared_ptr<clsItem> clsBMDB::ItemFromRow() {
    const Int32 itemNum = conv::CLng(rsItem.Value(F_ItemNum));
    const BuiltKey key{conv::CLng(rsItem.Value("Type_Num")), conv::CLng(rsItem.Value("Prefix_Num")),
                       conv::CLng(rsItem.Value("Suffix_Num"))};
    const Int16 equiped = num::Flag(conv::CBool(rsItem.Value("Equiped")));
    const Int16 charge = conv::CInt(rsItem.Value("Use_Charge"));
    // Applies only the fields that differ from row to row, so one kept build serves every row with
    // the same key.
    const auto stored = [&](clsItem& item) {
        item.SetItemNum(itemNum);
        item.SetEquiped(equiped);
        item.SetUse_Charge(charge);
    };

    // The stamp records the change counts of the four content tables; any change, or a cache
    // reaching 4096 builds, empties the cache.
    const ContentStamp from = CurrentContentStamp();
    if (from != builtFrom_ || built_.size() >= kBuiltMax) {
        built_.clear();
        builtFrom_ = from;
    }
    if (const auto kept = built_.find(key); kept != built_.end()) {
        // A copy of the kept build is handed out, so the caller's edits never reach the cache.
        auto item = std::make_shared<clsItem>(*kept->second);
        stored(*item);
        return item;
    }

    auto item = std::make_shared<clsItem>();
    stored(*item);
    item->SetTypeNum(key[0]);
    item->SetPrefixNum(key[1]);
    item->SetSuffixNum(key[2]);
    BoxWatch boxes;
    // An unknown type leaves the item with only its numbers and the stored fields.
    if (Lookup(rsItemType, "Type_Num", item->TypeNum())) CopyTemplate(rsItemType, *item, false, false);
    item->SetLongName(Item_Get_Name(item->TypeNum(), item->PrefixNum(), item->SuffixNum()));

    rsAttribute.ClearFilter();
    if (Lookup(rsAttribute, "Att_Num", item->PrefixNum())) {
        const QString desc = conv::CStr(rsAttribute.Value("Att_Desc"));
        // An empty description leaves the item's own description in place.
        if (!desc.isEmpty()) item->SetPrefixDesc(desc);
    }
    if (Lookup(rsAttribute, "Att_Num", item->SuffixNum())) {
        const QString desc = conv::CStr(rsAttribute.Value("Att_Desc"));
        if (!desc.isEmpty()) item->SetSuffixDesc(desc);
    }
    Apply_Attribute(*item, item->PrefixNum());
    Apply_Attribute(*item, item->SuffixNum());
    // The content tables are read only here: a build that read them
    // without a box gives the same item every time.
    if (boxes.Asked() == 0 && from == CurrentContentStamp())
        built_.emplace(key, std::make_shared<const clsItem>(*item));
    // A build is kept only when the watch reports nothing asked during it and the content did not
    // change meanwhile.
    return item;
}

clsBMDB::ContentStamp clsBMDB::CurrentContentStamp() const {
    // The four counts, in a fixed order, make up the stamp that ItemFromRow compares.
    return {rsItemType.Changes(), rsAttribute.Changes(), rsEffects.Changes(), rsStat.Changes()};
}

// Returns the stored row's item number, or -1 after an error has been reported.
Int32 clsBMDB::Item_Update(const std::shared_ptr<clsItem>& objItem, const std::shared_ptr<clsPlayer>& objPlayer) {
    try {
        if (!objItem || !objPlayer) throw NoObject();
        // Writes every stored column to the current row, or to the new one, and returns the count
        // of rows the update reports.
        auto write = [&] {
            rsItem.SetValue(QStringLiteral("Type_Num"), objItem->TypeNum());
            rsItem.SetValue(QStringLiteral("Prefix_Num"), objItem->PrefixNum());
            rsItem.SetValue(QStringLiteral("Suffix_Num"), objItem->SuffixNum());
            rsItem.SetValue(F_PlayerNum, objPlayer->PlayerNum());
            rsItem.SetValue(QStringLiteral("Equiped"), objItem->Equiped() != 0);
            rsItem.SetValue(QStringLiteral("Use_Charge"), objItem->Use_Charge());
            return rsItem.Update();
        };
        // Cleared first for the same reason as in Item_Get: a filter showing
        // nothing would make the character's own row look missing, and the
        // item would be stored a second time.
        rsItem.ClearFilter();
        // An item with no row of this character's, e.g. one still numbered -1, fails the search
        // and is stored as a new row.
        if (mdlPublic::Filter_Recordset(rsItem, PlayerRows(*objPlayer)) &&
            Find_Record(rsItem, "Item_Num", objItem->ItemNum())) {
            if (write() == 1) return conv::CLng(rsItem.Value(F_ItemNum));
            // The row the set held is gone from the file: the set reads the
            // character's rows again, and the item is stored as any other
            // item without a row of the character's.
            rsItem.RefreshRows(F_PlayerNum, objPlayer->PlayerNum());
        }
        rsItem.ClearFilter();
        const Int32 next = Next_Item_Num();
        rsItem.AddNew();
        rsItem.SetValue(F_ItemNum, next);
        // Anything but exactly one row written counts as a failure; the catch below cancels the
        // pending row and returns -1.
        if (write() != 1) throw BMError(ErrNum::ProviderError, QStringLiteral("The item's row was not stored."),
                                        QStringLiteral("Brindlemoor data file"));
        return conv::CLng(rsItem.Value(F_ItemNum));
    } catch (const BMError& e) {
        rsItem.CancelUpdate();
        ReportError(e);
        return -1;
    }
}

bool clsBMDB::Item_Delete(Int32 Item_Num, const std::shared_ptr<clsPlayer>& objPlayer) {
    try {
        // A null character yields false without any report.
        if (!objPlayer) return false;
        rsItem.ClearFilter();
        if (!mdlPublic::Filter_Recordset(rsItem, PlayerRows(*objPlayer))) return false;
        if (!Find_Record(rsItem, "Item_Num", Item_Num)) return false;
        // Delete reports how many rows it removed; only exactly one counts as success.
        if (rsItem.Delete() == 1) return true;
        // The file no longer held the row: the set reads the character's
        // rows again, and nothing was deleted.
        rsItem.RefreshRows(F_PlayerNum, objPlayer->PlayerNum());
        return false;
    } catch (const BMError& e) {
        rsItem.CancelUpdate();
        // Failures here are reported as refusals rather than as errors.
        ReportRefusal(e);
        return false;
    }
}

// Lists each category as number and name separated by bars, e.g. categories 1 A and 2 B give
// "1|A|2|B|". Empty when there are none.
QString clsBMDB::Get_All_Categories() {
    rsItemCategory.ClearFilter();
    if (rsItemCategory.RecordCount() <= 0) return QString();
    const Int16 count = num::CInt(rsItemCategory.RecordCount());
    QString list;
    rsItemCategory.MoveFirst();
    for (int i = 1; i <= count; ++i) {
        list += Num(conv::CLng(rsItemCategory.Value("Cat_Num"))) + QLatin1Char('|') +
                conv::CStr(rsItemCategory.Value("Cat_Name")) + QLatin1Char('|');
        rsItemCategory.MoveNext();
    }
    return list;
}

QString clsBMDB::Get_Category(Int16 CatNum) {
    rsItemCategory.ClearFilter();
    rsItemCategory.MoveFirst();
    // An unknown category number yields an empty name.
    if (!Lookup(rsItemCategory, "[Cat_Num]", CatNum)) return QString();
    return conv::CStr(rsItemCategory.Value("Cat_Name"));
}

void clsBMDB::Add_Item_Player(Int32 PlayerNum, Int16 TypeNum, Int16 PrefixNum, Int16 SuffixNum, Int16 UseCharge) {
    // The character's rows are read again before a new item number is taken.
    rsItem.RefreshRows(F_PlayerNum, PlayerNum);
    const Int32 next = Next_Item_Num();
    rsItem.AddNew();
    rsItem.SetValue(F_ItemNum, next);
    rsItem.SetValue(F_PlayerNum, PlayerNum);
    rsItem.SetValue(QStringLiteral("Type_Num"), TypeNum);
    rsItem.SetValue(QStringLiteral("Prefix_Num"), PrefixNum);
    rsItem.SetValue(QStringLiteral("Suffix_Num"), SuffixNum);
    rsItem.SetValue(QStringLiteral("Use_Charge"), UseCharge);
    // A yes/no column holds no Null: an unset flag is false, and the row must
    // load again.
    rsItem.SetValue(QStringLiteral("Equiped"), false);
    // On failure the pending row is dropped and the error passes on to the caller unreported.
    try {
        rsItem.Update();
    } catch (...) {
        rsItem.CancelUpdate();
        throw;
    }
}

// Adds one row pairing an online item ID with a character, under the same cancel-and-rethrow rule.
void clsBMDB::Submit_Trade(Int32 OnlineID, Int32 PlayerNum) {
    rsTradeItems.AddNew();
    rsTradeItems.SetValue(QStringLiteral("OnlineItemID"), OnlineID);
    rsTradeItems.SetValue(F_PlayerNum, PlayerNum);
    try {
        rsTradeItems.Update();
    } catch (...) {
        rsTradeItems.CancelUpdate();
        throw;
    }
}

Int32 clsBMDB::Get_Last_Item_Num() {
    // An empty set yields -1.
    if (rsItem.RecordCount() <= 0) return -1;
    // Only a set standing on a row has a position worth restoring.
    const bool hasCurrent = !rsItem.IsEOF() && !rsItem.IsBOF();
    const Recordset::Bookmark here = hasCurrent ? rsItem.GetBookmark() : 0;
    // The number is the last row's in the set's current order and under its current filter, not
    // necessarily the highest.
    rsItem.MoveLast();
    const Int32 last = conv::CLng(rsItem.Value(F_ItemNum));
    // A set that stood on no row is left on its last row.
    if (hasCurrent) rsItem.SetBookmark(here);
    return last;
}
