/*
 * Spells keeps (key, spell) pairs in a vector in the order added. Add fills a new record from its
 * arguments. Keyed lookups and removals go through IndexOfKey's case-insensitive scan, while
 * positional access is 1-based over the same vector.
 */
#include "model/spell.h"

#include "model/bmerror.h"
#include "model/msgbox.h"

std::shared_ptr<clsSpell> Spells::Add(const QString& Effect_Msg, Int16 Amount, Int16 Effect, Int32 SpellNum,
                                      const QString& Desc, Int16 Delay, Int32 Level, const QString& Spell_Name,
                                      Int32 Cost, Int32 Difficulty, const QString& sKey) {
    // An empty key skips the duplicate check, so several keyless spells can coexist. Keys that
    // differ only in case, such as "Fire" and "FIRE", count as duplicates.
    if (!sKey.isEmpty() && IndexOfKey(sKey) >= 0) throw BMError::DuplicateKey(QStringLiteral("Spells"));
    auto spell = std::make_shared<clsSpell>();
    spell->SetEffect_Msg(Effect_Msg);
    spell->SetAmount(Amount);
    spell->SetEffect(Effect);
    spell->SetSpellNum(SpellNum);
    spell->SetDesc(Desc);
    spell->SetDelay(Delay);
    spell->SetLevel(Level);
    spell->SetSpell_Name(Spell_Name);
    spell->SetCost(Cost);
    spell->SetDifficulty(Difficulty);
    entries_.emplace_back(sKey, spell);
    return spell;
}

std::shared_ptr<clsSpell> Spells::Item(Int32 position) const {
    if (position < 1 || position > Count()) {
        const BMError e = BMError::SubscriptOutOfRange(QStringLiteral("Spells"));
        // An out-of-range position is reported in a box instead of thrown, so the caller must
        // handle nullptr.
        ErrorBox(e, ErrorText::NumberDescriptionSource);
        return nullptr;
    }
    return entries_[static_cast<std::size_t>(position - 1)].second;
}

std::shared_ptr<clsSpell> Spells::Item(const QString& key) const {
    const int i = IndexOfKey(key);
    // A missing key returns a blank spell here, while Remove(key) throws for the same key.
    if (i < 0) return std::make_shared<clsSpell>();
    return entries_[static_cast<std::size_t>(i)].second;
}

void Spells::Remove(Int32 position) {
    if (position < 1 || position > Count()) throw BMError::SubscriptOutOfRange(QStringLiteral("Spells"));
    entries_.erase(entries_.begin() + (position - 1));
}

void Spells::Remove(const QString& key) {
    const int i = IndexOfKey(key);
    if (i < 0) throw BMError::InvalidProcedureCall(QStringLiteral("Spells"));
    entries_.erase(entries_.begin() + i);
}

int Spells::IndexOfKey(const QString& key) const {
    // An empty key never matches, so keyless entries stay unreachable by key.
    if (key.isEmpty()) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].first.isEmpty() && entries_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}
