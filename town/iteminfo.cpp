// The information text of the inventory page.
#include "model/gamerules.h"
#include "model/item.h"
#include "model/ruletables.h"
#include "town/inventory.h"

// Builds the text line by line: resale worth, then description and modifiers, the category,
// charges with damage or AC, and the level last.
QString InventoryCore::Item_Info_Text(const clsItem& item, const QString& categoryName) {
    const QString nl = QStringLiteral("\n");
    const QString none = QStringLiteral("none");
    QString s = QStringLiteral("This item is worth ") +
                QString::number(rules::ResalePrice(item.Worth())) + QStringLiteral(" gold") + nl;
    // The description gets no line break of its own, so the modifier text continues right after
    // it.
    if (!item.Desc().isEmpty()) s += item.Desc();
    // Unique items and corpses (type 0) carry no magical modifiers.
    if (item.Unique() == 0 && item.TypeNum() != 0) {
        const bool noPrefix = item.PrefixDesc() == none;
        const bool noSuffix = item.SuffixDesc() == none;
        // The three cases: neither modifier gives "No magical effects", both go on separate lines,
        // and one alone shows by itself.
        if (noPrefix && noSuffix)
            s += QStringLiteral("No magical effects");
        else if (!noPrefix && !noSuffix)
            s += item.PrefixDesc() + nl + item.SuffixDesc();
        else
            s += noPrefix ? item.SuffixDesc() : item.PrefixDesc();
    }
    // An empty category name shows as "Unknown".
    s += nl + QStringLiteral("Type: ") + (categoryName.isEmpty() ? QStringLiteral("Unknown") : categoryName);
    if (item.Useable() != 0)
        s += nl + (item.Use_Charge() == rules::kUnlimitedCharges ? QStringLiteral("Charges: Infinite")
                                                              : QStringLiteral("Charges: ") + QString::number(item.Use_Charge()));
    // Appended with no line break: it joins the charges line of a useable item, otherwise the Type
    // line, e.g. "Type: X, AC: 5".
    if (item.CatNum() == 1)
        s += QStringLiteral(", Damage: ") + mdlPublic::Power_Word(item.BaseM());
    else if (item.CatNum() >= 2 && item.CatNum() <= 10)
        s += QStringLiteral(", AC: ") + QString::number(item.BaseM());
    // The level line reads "N/A" when the level equals rules::kAnyLevel.
    s += nl + (item.Level() == rules::kAnyLevel ? QStringLiteral("Level: N/A")
                                                : QStringLiteral("Level: ") + QString::number(item.Level()));
    return s;
}
