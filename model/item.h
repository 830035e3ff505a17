#pragma once
// One item: a plain record of numbers and texts filled by the data store and
// read by the rest of the game. Items are shared by reference between their
// holders; each owns its bonus record.
#include "model/bonus.h"
#include "model/numeric.h"

#include <QString>
#include <memory>

class clsItem {
public:
    clsItem();
    // A value copy is a separate item with a bonus record of its own, so
    // changing the copy's modifiers never touches the original's.
    clsItem(const clsItem& other);
    clsItem& operator=(const clsItem& other);
    clsItem(clsItem&&) = default;
    clsItem& operator=(clsItem&&) = default;

    // What a holder answers for an item it does not hold: a blank numbered -1.
    static std::shared_ptr<clsItem> Blank();

    const std::shared_ptr<clsBonus>& Bonuses() const { return bonuses_; }
    // An item always has a bonus record: replacing it with none raises 91.
    void SetBonuses(std::shared_ptr<clsBonus> v);

    Int16 Level() const { return level_; }
    void SetLevel(num::In16 v) { level_ = v; }
    Int16 Use_Effect() const { return useEffect_; }
    void SetUse_Effect(num::In16 v) { useEffect_ = v; }
    Int16 Use_Charge() const { return useCharge_; }
    void SetUse_Charge(num::In16 v) { useCharge_ = v; }
    const QString& Use_Msg() const { return useMsg_; }
    void SetUse_Msg(const QString& v) { useMsg_ = v; }
    Int32 Use_Amount() const { return useAmount_; }
    void SetUse_Amount(num::In32 v) { useAmount_ = v; }
    Int16 Useable() const { return useable_; }
    void SetUseable(num::In16 v) { useable_ = v; }
    Int16 Effect() const { return effect_; }
    void SetEffect(num::In16 v) { effect_ = v; }
    const QString& Desc() const { return desc_; }
    void SetDesc(const QString& v) { desc_ = v; }
    Int16 Amount() const { return amount_; }
    void SetAmount(num::In16 v) { amount_ = v; }
    const QString& Effect_Msg() const { return effectMsg_; }
    void SetEffect_Msg(const QString& v) { effectMsg_ = v; }
    Int16 Percent_Effect() const { return percentEffect_; }
    void SetPercent_Effect(num::In16 v) { percentEffect_ = v; }
    Int16 Unique() const { return unique_; }
    void SetUnique(num::In16 v) { unique_ = v; }
    Int32 CatNum() const { return catNum_; }
    void SetCatNum(num::In32 v) { catNum_ = v; }
    Int16 Equiped() const { return equiped_; }
    void SetEquiped(num::In16 v) { equiped_ = v; }
    const QString& PrefixDesc() const { return prefixDesc_; }
    void SetPrefixDesc(const QString& v) { prefixDesc_ = v; }
    const QString& SuffixDesc() const { return suffixDesc_; }
    void SetSuffixDesc(const QString& v) { suffixDesc_ = v; }
    Int32 Worth() const { return worth_; }
    void SetWorth(num::In32 v) { worth_ = v; }
    const QString& LongName() const { return longName_; }
    void SetLongName(const QString& v) { longName_ = v; }
    Int16 BaseM() const { return baseM_; }
    void SetBaseM(num::In16 v) { baseM_ = v; }
    Int32 SuffixNum() const { return suffixNum_; }
    void SetSuffixNum(num::In32 v) { suffixNum_ = v; }
    Int32 PrefixNum() const { return prefixNum_; }
    void SetPrefixNum(num::In32 v) { prefixNum_ = v; }
    Int32 TypeNum() const { return typeNum_; }
    void SetTypeNum(num::In32 v) { typeNum_ = v; }
    Int32 ItemNum() const { return itemNum_; }
    void SetItemNum(num::In32 v) { itemNum_ = v; }

private:
    std::shared_ptr<clsBonus> bonuses_;
    Int32 itemNum_ = 0;
    Int32 typeNum_ = 0;
    Int32 prefixNum_ = 0;
    Int32 suffixNum_ = 0;
    Int32 catNum_ = 0;
    Int16 baseM_ = 0;
    QString longName_;
    Int32 worth_ = 0;
    QString suffixDesc_;
    QString prefixDesc_;
    Int16 equiped_ = 0;
    Int16 unique_ = 0;
    Int16 percentEffect_ = 0;
    QString effectMsg_;
    Int16 amount_ = 0;
    QString desc_;
    Int16 effect_ = 0;
    Int16 useable_ = 0;
    Int32 useAmount_ = 0;
    QString useMsg_;
    Int16 useCharge_ = 0;
    Int16 useEffect_ = 0;
    Int16 level_ = 0;
};
