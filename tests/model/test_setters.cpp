// Every 16- and 32-bit field setter of the model refuses a value its field
// cannot hold: one past either end of the range raises the overflow error
// and leaves the field as it was.
#include "model/bmerror.h"
#include "model/bonus.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "model/spell.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the table: a label for SCOPED_TRACE, the width that picks the range bounds, and the
// check that Refuses builds.
struct Setter {
    const char* name;
    int width;  // 16 or 32
    // Calls the setter on a fresh object with the value; true when it raised
    // the overflow error and the field still reads as before.
    std::function<bool(long long)> refuses;
};

// Refuses builds a check that needs both conditions together. A setter that accepts the value, or
// that throws BMError with another number, yields false. An exception of any other type is not
// caught here and fails the test.
template <typename C, typename Get, typename Set>
std::function<bool(long long)> Refuses(Get get, Set set) {
    return [get, set](long long value) {
        // Each probe gets its own default-built object, so the first probe cannot change what the
        // second one starts from.
        C object;
        const auto before = get(object);
        try {
            set(object, value);
        } catch (const BMError& e) {
            return e.Number() == ErrNum::Overflow && get(object) == before;
        }
        // Reaching this line means the setter returned normally, so it accepted the value.
        return false;
    };
}

// Stringizing builds labels such as "clsPlayer::SetGold", and Set##X pastes the setter's name from
// the getter's, so one field name yields both. The lambda passes the long long straight to SetX,
// so any range check happens in the setter or its parameter type.
#define FIELD(W, C, X)                                                                                     \
    Setter {                                                                                               \
        #C "::Set" #X, W,                                                                                  \
            Refuses<C>([](const C& o) { return o.X(); }, [](C& o, long long v) { o.Set##X(v); })         \
    }
#define F16(C, X) FIELD(16, C, X)
#define F32(C, X) FIELD(32, C, X)

TEST(ModelSetters, AValueOnePastItsFieldsRangeIsAnOverflowAndChangesNothing) {
    // One row for each checked setter. The width must match the field, because it alone chooses
    // which bounds are probed.
    const Setter setters[] = {
        F16(clsPlayer, Hardcore),
        F32(clsPlayer, Time),
        F16(clsPlayer, IronBreaker),
        F16(clsPlayer, CriticalStrike),
        F16(clsPlayer, Parry),
        F16(clsPlayer, Dodge),
        F16(clsPlayer, Sex),
        F16(clsPlayer, Race),
        F16(clsPlayer, Mantra5Max),
        F16(clsPlayer, Mantra4Max),
        F16(clsPlayer, Mantra3Max),
        F16(clsPlayer, Mantra2Max),
        F16(clsPlayer, Mantra1Max),
        F32(clsPlayer, Kills),
        F32(clsPlayer, OnlineID),
        F16(clsPlayer, Weak_Time),
        F16(clsPlayer, Weak_Amount),
        F16(clsPlayer, Haste_Amount),
        F16(clsPlayer, Haste_Time),
        F16(clsPlayer, GuildExpGained),
        F32(clsPlayer, Spell_Energy),
        F32(clsPlayer, Slow),
        F32(clsPlayer, GuildExp),
        F32(clsPlayer, Donations),
        F32(clsPlayer, Mantra5),
        F32(clsPlayer, Mantra4),
        F32(clsPlayer, Mantra3),
        F32(clsPlayer, Mantra2),
        F32(clsPlayer, Mantra1),
        F16(clsPlayer, Wis_Aura_Time),
        F16(clsPlayer, Wis_Aura_Amount),
        F16(clsPlayer, Dex_Aura_Amount),
        F16(clsPlayer, Int_Aura_Time),
        F16(clsPlayer, Int_Aura_Amount),
        F16(clsPlayer, Str_Aura_Time),
        F16(clsPlayer, Str_Aura_Amount),
        F32(clsPlayer, Deaths),
        F16(clsPlayer, Wimpy),
        F16(clsPlayer, Stun),
        F32(clsPlayer, Damage_Absorb),
        F16(clsPlayer, Damage_Shield_Length),
        F16(clsPlayer, Damage_Shield_Amount),
        F32(clsPlayer, Drunk),
        F16(clsPlayer, DUNGEON),
        F32(clsPlayer, BankGold),
        F16(clsPlayer, WeaponDamage),
        F16(clsPlayer, Dex),
        F16(clsPlayer, Attack_Speed),
        F16(clsPlayer, Mana_Regen),
        F16(clsPlayer, HP_Regen),
        F16(clsPlayer, Level),
        F32(clsPlayer, PlayerNum),
        F32(clsPlayer, AC),
        F32(clsPlayer, Exp),
        F32(clsPlayer, Gold),
        F16(clsPlayer, Hitpoints),
        F16(clsPlayer, HitPointsMax),
        F16(clsPlayer, ManaMax),
        F16(clsPlayer, Mana),
        F16(clsPlayer, Con),
        F16(clsPlayer, Wisdom),
        F16(clsPlayer, Stren),
        F16(clsPlayer, Intel),
        F32(clsMonster, MonsterVar),
        F32(clsMonster, MonsterClass),
        F16(clsMonster, Damage_Shield_Length),
        F16(clsMonster, Damage_Shield_Amount),
        F16(clsMonster, Haste_Amount),
        F16(clsMonster, Haste_Time),
        F16(clsMonster, Slow),
        F16(clsMonster, NPC),
        F16(clsMonster, Stun),
        F16(clsMonster, Amount),
        F16(clsMonster, Effect),
        F16(clsMonster, Percent_Effect),
        F16(clsMonster, HateListCount),
        F16(clsMonster, Aggro),
        F16(clsMonster, WeaponDamage),
        F16(clsMonster, Damage),
        F16(clsMonster, Attack),
        F16(clsMonster, Attack_Speed),
        F16(clsMonster, Mana_Regen),
        F16(clsMonster, HP_Regen),
        F16(clsMonster, Level),
        F32(clsMonster, MonsterNum),
        F16(clsMonster, AC),
        F32(clsMonster, Exp),
        F32(clsMonster, Gold),
        F32(clsMonster, Hitpoints),
        F32(clsMonster, HitPointsMax),
        F16(clsMonster, ManaMax),
        F16(clsMonster, Mana),
        F16(clsItem, Level),
        F16(clsItem, Use_Effect),
        F16(clsItem, Use_Charge),
        F32(clsItem, Use_Amount),
        F16(clsItem, Useable),
        F16(clsItem, Effect),
        F16(clsItem, Amount),
        F16(clsItem, Percent_Effect),
        F16(clsItem, Unique),
        F32(clsItem, CatNum),
        F16(clsItem, Equiped),
        F32(clsItem, Worth),
        F16(clsItem, BaseM),
        F32(clsItem, SuffixNum),
        F32(clsItem, PrefixNum),
        F32(clsItem, TypeNum),
        F32(clsItem, ItemNum),
        F32(clsSpell, Difficulty),
        F32(clsSpell, Cost),
        F32(clsSpell, Level),
        F16(clsSpell, Delay),
        F32(clsSpell, SpellNum),
        F16(clsSpell, Effect),
        F16(clsSpell, Amount),
        F16(clsBonus, Dex),
        F16(clsBonus, AC),
        F16(clsBonus, ManaRegen),
        F16(clsBonus, HPRegen),
        F16(clsBonus, Damage),
        F16(clsBonus, AttackSpeed),
        F16(clsBonus, AttackRating),
        F16(clsBonus, Mana),
        F16(clsBonus, HP),
        F16(clsBonus, Intel),
        F16(clsBonus, Wis),
        F16(clsBonus, Con),
        F16(clsBonus, Str),
        F16(clsRoom, Visited),
        F32(clsRoom, RoomNum),
        F32(clsRoom, Gold),
    };
    for (const Setter& s : setters) {
        // Labels every failure inside the loop with the setter it came from.
        SCOPED_TRACE(s.name);
        // For width 16 the probes are 32768 and -32769, one below -32768. For width 32 they are
        // 2147483648 and -2147483649. Both fit in long long without wrapping.
        const long long max = s.width == 16 ? 32767LL : 2147483647LL;
        EXPECT_TRUE(s.refuses(max + 1));
        EXPECT_TRUE(s.refuses(-max - 2));
    }
}

// The checked argument itself: whole numbers keep their value, floating ones
// round half to even, and the ends of the range still fit.
TEST(ModelSetters, TheCheckedArgumentKeepsWhatFitsAndRoundsHalfToEven) {
    struct Case {
        double in;
        Int16 out;
    };
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. 32767.4 rounds
    // down to 32767, so it still fits.
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{32767.4, 32767}, Case{-32768.0, -32768}})
        EXPECT_EQ(num::In16(c.in).Value(), c.out) << c.in;
    EXPECT_EQ(num::In16(-32768).Value(), -32768);
    EXPECT_EQ(num::In32(2147483647LL).Value(), 2147483647);
    // 32767.5 rounds to the even 32768, one past the top. -2147483649.0 lies below the 32-bit
    // range, and the unsigned 65535 is above 32767.
    EXPECT_THROW(num::In16(32767.5), BMError);
    EXPECT_THROW(num::In32(-2147483649.0), BMError);
    EXPECT_THROW(num::In16(65535u), BMError);
    clsPlayer p;
    // The value is beyond 16 bits but within 32, so the 32-bit Gold keeps it whole.
    p.SetGold(2000000000LL);
    EXPECT_EQ(p.Gold(), 2000000000);
}

}  // namespace
