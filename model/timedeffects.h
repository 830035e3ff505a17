#pragma once
// The timed effects that a character and a creature both carry, kept in one
// place: the damage shield (how long it lasts and how much it returns),
// haste (its amount and time), slow and stun. The character keeps slow in a
// 32-bit field, a creature in a 16-bit one; SlowField is that field's type.
#include "model/numeric.h"

template <typename SlowField>
class TimedEffects {
public:
    Int16 Damage_Shield_Length() const { return damageShieldLength_; }
    void SetDamage_Shield_Length(num::In16 v) { damageShieldLength_ = v; }
    Int16 Damage_Shield_Amount() const { return damageShieldAmount_; }
    void SetDamage_Shield_Amount(num::In16 v) { damageShieldAmount_ = v; }
    Int16 Haste_Amount() const { return hasteAmount_; }
    void SetHaste_Amount(num::In16 v) { hasteAmount_ = v; }
    Int16 Haste_Time() const { return hasteTime_; }
    void SetHaste_Time(num::In16 v) { hasteTime_ = v; }
    SlowField Slow() const { return slow_; }
    void SetSlow(num::Checked<SlowField> v) { slow_ = v; }
    Int16 Stun() const { return stun_; }
    void SetStun(num::In16 v) { stun_ = v; }

protected:
    TimedEffects() = default;
    ~TimedEffects() = default;

private:
    Int16 damageShieldLength_ = 0;
    Int16 damageShieldAmount_ = 0;
    Int16 hasteAmount_ = 0;
    Int16 hasteTime_ = 0;
    SlowField slow_ = 0;
    Int16 stun_ = 0;
};
