/*
 * Amount rounds gold through num::CLng and turns its conversion error into the purse-full
 * overflow; Plus sums in double first, so an overflowing sum is refused rather than wrapped.
 */
#include "model/purse.h"

namespace purse {

const QString& FullWords() {
    static const QString words = QStringLiteral("Your purse cannot hold that much gold.");
    return words;
}

BMError Full() { return BMError::Overflow().SetPlainWords(FullWords()); }

Int32 Amount(double gold) {
    try {
        return num::CLng(gold);
    } catch (const BMError&) {
        throw Full();
    }
}

Int32 Plus(Int32 held, double gold) { return Amount(static_cast<double>(held) + gold); }

}  // namespace purse
