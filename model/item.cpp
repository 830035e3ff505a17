/*
 * Gives every item a bonus record of its own when it is made or copied, refuses to have that
 * record taken away, and makes the blank item that holders return.
 */
#include "model/item.h"

#include "model/bmerror.h"

clsItem::clsItem() : bonuses_(std::make_shared<clsBonus>()) {}

// A null source pointer is copied as a zeroed record, so the copy always has one. This happens,
// for example, when the source has been moved from.
clsItem::clsItem(const clsItem& other)
    : bonuses_(std::make_shared<clsBonus>(other.bonuses_ ? *other.bonuses_ : clsBonus())),
      itemNum_(other.itemNum_),
      typeNum_(other.typeNum_),
      prefixNum_(other.prefixNum_),
      suffixNum_(other.suffixNum_),
      catNum_(other.catNum_),
      baseM_(other.baseM_),
      longName_(other.longName_),
      worth_(other.worth_),
      suffixDesc_(other.suffixDesc_),
      prefixDesc_(other.prefixDesc_),
      equiped_(other.equiped_),
      unique_(other.unique_),
      percentEffect_(other.percentEffect_),
      effectMsg_(other.effectMsg_),
      amount_(other.amount_),
      desc_(other.desc_),
      effect_(other.effect_),
      useable_(other.useable_),
      useAmount_(other.useAmount_),
      useMsg_(other.useMsg_),
      useCharge_(other.useCharge_),
      useEffect_(other.useEffect_),
      level_(other.level_) {}

clsItem& clsItem::operator=(const clsItem& other) {
    if (this != &other) {
        // Builds the whole copy first and only then moves it in, so if making the new bonus record
        // throws, this item stays unchanged.
        clsItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void clsItem::SetBonuses(std::shared_ptr<clsBonus> v) {
    // Refused before the assignment, so the item keeps its old record when the error is raised.
    if (!v)
        throw BMError::ObjectVariableNotSet(QStringLiteral("clsItem"));
    bonuses_ = std::move(v);
}

std::shared_ptr<clsItem> clsItem::Blank() {
    auto item = std::make_shared<clsItem>();
    item->SetItemNum(-1);
    return item;
}
