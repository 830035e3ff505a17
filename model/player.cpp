/*
 * Implements the character's clamping setters, levelling and derived statistics. A setter either
 * clamps the stored value or stores it and recomputes Attack or Damage. SetExp gains a level, then
 * calls Refresh_Stats, which recomputes every derived statistic from the level and the
 * bonus-adjusted base statistics. Events reach the single listener through Raise, only after the
 * change is stored.
 */
#include "model/player.h"

#include "model/gamerules.h"
#include "model/monster.h"
#include "model/ruletables.h"

clsPlayer::clsPlayer()
    : bonuses_(std::make_shared<clsBonus>()),
      monster_(std::make_shared<clsMonster>()),
      spells_(std::make_shared< ::Spells>()) {}

clsPlayer::~clsPlayer() = default;

void clsPlayer::Raise(void (IPlayerEvents::*handler)()) {
    if (!listener_) return;
    // Empty when no shared_ptr owns the character; the handler still runs, only without the guard.
    const std::shared_ptr<clsPlayer> keepAlive = weak_from_this().lock();
    (listener_->*handler)();
}

// --- Setters that clamp ---------------------------------------------------

void clsPlayer::SetSpell_Energy(num::In32 value) {
    const Int32 v = value;
    // The cap is tested before the floor, so with a cap of 500 a value of 700 stores 500 and -5
    // stores 0.
    const Int16 cap = rules::SpellEnergyMax(level_);
    if (v > cap)
        spellEnergy_ = cap;
    else if (v < 0)
        spellEnergy_ = 0;
    else
        spellEnergy_ = v;
}

const std::shared_ptr< ::Spells>& clsPlayer::Spells() {
    if (!spells_) spells_ = std::make_shared< ::Spells>();
    return spells_;
}

void clsPlayer::SetGuildExp(num::In32 value) {
    const Int32 v = value;
    // Only the top is held; a negative value is stored as it is.
    guildExp_ = v > rules::kGuildExpCap ? rules::kGuildExpCap : v;
}

void clsPlayer::SetHitpoints(num::In16 value) {
    const Int16 v = value;
    // A negative value skips the cap and is stored before Death is raised; the early return keeps
    // any hitpoints the listener set from being overwritten.
    if (v < 0) {
        hitpoints_ = v;
        Raise(&IPlayerEvents::Death);
        return;  // whatever the listener left stands
    }
    // The cap includes the bonus HP; if that sum leaves 16 bits, Add16 raises overflow before
    // hitpoints_ changes.
    const Int16 cap = num::Add16(hitPointsMax_, bonuses_->HP());
    hitpoints_ = v > cap ? cap : v;
}

void clsPlayer::SetMana(num::In16 value) {
    const Int16 v = value;
    const Int16 cap = num::Add16(manaMax_, bonuses_->Mana());
    // The cap is tested first, so a negative cap wins over the floor of 0.
    if (v > cap)
        mana_ = cap;
    else if (v < 0)
        mana_ = 0;
    else
        mana_ = v;
}

// --- Setters that recompute -----------------------------------------------

void clsPlayer::SetIntel(num::In16 value) {
    // Intelligence enters both the attack and the damage formula, so both are recomputed; SetCon
    // and SetWisdom recompute nothing.
    const Int16 v = value;
    intel_ = v;
    Calc_Attack();
    Calc_Damage();
}

void clsPlayer::SetStren(num::In16 value) {
    const Int16 v = value;
    stren_ = v;
    Calc_Damage();
}

void clsPlayer::SetDex(num::In16 value) {
    const Int16 v = value;
    dex_ = v;
    Calc_Attack();
}

void clsPlayer::SetWeaponDamage(num::In16 value) {
    const Int16 v = value;
    weaponDamage_ = v;
    Calc_Damage();
}

void clsPlayer::SetLevel(num::In16 value) {
    const Int16 v = value;
    level_ = v;
    Calc_Damage();
    Calc_Attack();
}

// --- Experience and level ---------------------------------------------------

Int32 clsPlayer::Exp_Needed(Int16 Level) { return mdlPublic::Exp_Table(Level); }

void clsPlayer::SetExp(num::In32 value) {
    const Int32 v = value;
    const Int16 L = level_;
    // At or past the top level the new value is ignored; stored experience is only pulled down to
    // that level's requirement.
    if (L >= rules::kLevelMax) {
        const Int32 need = Exp_Needed(L);
        if (exp_ >= need) exp_ = need;
        return;
    }
    if (L == 0) return;  // nothing is gained before the character has a level

    exp_ = v;
    const Int32 need = Exp_Needed(L);
    if (exp_ < need) return;

    // If level 5 needs 1000 and 1300 is assigned, 300 carries into level 6; were level 6's need
    // 250, exp_ would drop to 249, so no second level is gained.
    const Int16 next = num::Add16(L, 1);
    const Int32 rest = num::Sub32(exp_, need);
    const Int32 nextNeed = Exp_Needed(next);
    exp_ = rest;
    level_ = next;
    // One assignment gains at most one level.
    if (exp_ >= nextNeed) exp_ = nextNeed - 1;
    // Stats are refreshed before LevelUp so the handler already sees the new maximums.
    Refresh_Stats();
    Raise(&IPlayerEvents::LevelUp);
}

// --- Derived statistics -----------------------------------------------------

void clsPlayer::Calc_Attack() {
    // With AdjDex 40, AdjInt 40 and level 10: f = 0.6 + 0.4 + 1 = 2, so attack = floor(2 x 1000) =
    // 2000.
    const double f = AdjDex() * 1.5 / 100 + AdjInt() / 100.0 + 1;
    attack_ = num::CInt(num::Int(f * num::Mul16(level_, 100)));
}

void clsPlayer::Calc_Damage() {
    const double k = AdjStr() * 2.5 / 100 + AdjInt() / 100.0 + 1;
    // Without a weapon the base is level / 10 + 1: level 10 with no stat bonuses gives floor(1 x
    // 2) = 2.
    if (weaponDamage_ != 0)
        damage_ = num::CInt(num::Int(k * weaponDamage_));
    else
        damage_ = num::CInt(num::Int(k * (level_ / 10.0 + 1)));
}

void clsPlayer::Refresh_Stats() {
    Calc_Damage();
    Calc_Attack();
    // One more attack per 50 levels: level 49 gives 1, level 50 gives 2.
    attackSpeed_ = num::CInt(num::Int(level_ / 50.0) + 1);
    hpRegen_ = num::CInt(num::Int((AdjCon() * 2.5 / 100 + 1) * (level_ / 8.0 + 2)));
    manaRegen_ = num::Mul16(2, num::Int((AdjInt() * 2.5 / 100 + 1) * (level_ / 8.0 + 2)));
    hitPointsMax_ = num::CInt(num::Int((AdjCon() / 100.0 + 1) * num::Mul16(level_, 50)));
    manaMax_ = num::CInt(num::Int((AdjInt() / 100.0 + 1) * num::Mul16(level_, 50)));
}

// --- Adjusted statistics ----------------------------------------------------

Int16 clsPlayer::AdjAc() const { return num::CInt(num::Add32(ac_, bonuses_->AC())); }
Int16 clsPlayer::AdjManaRegen() const { return num::Add16(manaRegen_, bonuses_->ManaRegen()); }
Int16 clsPlayer::AdjHPRegen() const { return num::Add16(hpRegen_, bonuses_->HPRegen()); }
Int16 clsPlayer::AdjDex() const { return num::Add16(dex_, bonuses_->Dex()); }
Int16 clsPlayer::AdjAttackSpeed() const { return num::Add16(attackSpeed_, bonuses_->AttackSpeed()); }
Int16 clsPlayer::AdjAttackRating() const { return num::Add16(attack_, bonuses_->AttackRating()); }
Int16 clsPlayer::AdjDamage() const { return num::Add16(damage_, bonuses_->Damage()); }
Int16 clsPlayer::AdjManaMax() const { return num::Add16(manaMax_, bonuses_->Mana()); }
Int16 clsPlayer::AdjHPMax() const { return num::Add16(hitPointsMax_, bonuses_->HP()); }
Int16 clsPlayer::AdjStr() const { return num::Add16(stren_, bonuses_->Str()); }
Int16 clsPlayer::AdjCon() const { return num::Add16(con_, bonuses_->Con()); }
Int16 clsPlayer::AdjWis() const { return num::Add16(wisdom_, bonuses_->Wis()); }
Int16 clsPlayer::AdjInt() const { return num::Add16(intel_, bonuses_->Intel()); }

std::shared_ptr<clsPlayer>& CurrentPlayer() {
    // Made once, on the first use; whatever is assigned later stands, so a
    // program that stores no object is told apart from a blank character.
    static std::shared_ptr<clsPlayer> current = std::make_shared<clsPlayer>();
    return current;
}
