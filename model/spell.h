#pragma once
// One spell record, and the collection of the spells a character knows.
#include "model/numeric.h"

#include <QString>
#include <memory>
#include <vector>

class clsSpell {
public:
    Int32 Difficulty() const { return difficulty_; }
    void SetDifficulty(num::In32 v) { difficulty_ = v; }
    Int32 Cost() const { return cost_; }
    void SetCost(num::In32 v) { cost_ = v; }
    const QString& Spell_Name() const { return spellName_; }
    void SetSpell_Name(const QString& v) { spellName_ = v; }
    // The character's skill in this known spell.
    Int32 Level() const { return level_; }
    void SetLevel(num::In32 v) { level_ = v; }
    Int16 Delay() const { return delay_; }
    void SetDelay(num::In16 v) { delay_ = v; }
    const QString& Desc() const { return desc_; }
    void SetDesc(const QString& v) { desc_ = v; }
    Int32 SpellNum() const { return spellNum_; }
    void SetSpellNum(num::In32 v) { spellNum_ = v; }
    Int16 Effect() const { return effect_; }
    void SetEffect(num::In16 v) { effect_ = v; }
    Int16 Amount() const { return amount_; }
    void SetAmount(num::In16 v) { amount_ = v; }
    const QString& Effect_Msg() const { return effectMsg_; }
    void SetEffect_Msg(const QString& v) { effectMsg_ = v; }

private:
    QString effectMsg_;
    Int16 amount_ = 0;
    Int16 effect_ = 0;
    Int32 spellNum_ = 0;
    QString desc_ = QStringLiteral("0");  // a blank spell's description reads "0"
    Int16 delay_ = 0;
    Int32 level_ = 0;
    QString spellName_;
    Int32 cost_ = 0;
    Int32 difficulty_ = 0;
};

// The known spells, in the order learnt. A spell added with an empty key can
// be reached by position only.
class Spells {
public:
    std::shared_ptr<clsSpell> Add(const QString& Effect_Msg, Int16 Amount, Int16 Effect, Int32 SpellNum,
                                  const QString& Desc, Int16 Delay, Int32 Level, const QString& Spell_Name,
                                  Int32 Cost, Int32 Difficulty, const QString& sKey = QString());

    // By 1-based position. A position outside 1..Count shows the error in a
    // box and gives no spell (nullptr).
    std::shared_ptr<clsSpell> Item(Int32 position) const;
    // By key. A key that is not held gives a new blank spell (SpellNum 0).
    std::shared_ptr<clsSpell> Item(const QString& key) const;

    Int32 Count() const { return static_cast<Int32>(entries_.size()); }

    // Raise 9 for a position and 5 for a key that is not held.
    void Remove(Int32 position);
    void Remove(const QString& key);

    // For-each over the spells in order.
    using Entry = std::pair<QString, std::shared_ptr<clsSpell>>;
    class const_iterator {
    public:
        using Inner = std::vector<Entry>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const std::shared_ptr<clsSpell>& operator*() const { return it_->second; }
        const_iterator& operator++() { ++it_; return *this; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(entries_.begin()); }
    const_iterator end() const { return const_iterator(entries_.end()); }

private:
    int IndexOfKey(const QString& key) const;

    // An empty key stands for "no key": such entries never match a lookup.
    std::vector<Entry> entries_;
};
