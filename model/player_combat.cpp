// The character's blow at a monster, movement through exits, the target and
// the death penalty.
#include "model/exit.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

Int16 clsPlayer::Attack_Monster(const std::shared_ptr<clsMonster>& objMonster, Int32 attack, Int16 damage) {
    // Hold the target for the whole blow: its death handler may take it out
    // of its room, and with it the room's reference.
    const std::shared_ptr<clsMonster> target = objMonster;
    const double a = attack == -1 ? num::Add16(attack_, bonuses_->AttackRating()) : attack;

    const double ac = target->AC();
    // The chance comes before the draw: a chance too large to hold stops
    // the blow without using up a random value.
    Int32 chance = 0;
    if (ac != 0) chance = num::CLng(a / ac / 2 * 100);
    const Int32 roll = Roll(100);
    bool hit;
    if (ac == 0) {
        // Nothing to divide by: a monster without armour cannot turn a
        // blow aside, so any attack rating above 0 hits.
        hit = a > 0;
    } else {
        hit = roll < chance;
    }
    if (!hit) return 0;

    const double d = damage == -1 ? damage_ : damage;
    const double raw = num::Int(Rnd() * d);
    double g = (target->Level() * 1.36 + ac / 1000) / 100 * 0.75;
    const double b = ironBreaker_ * 0.002;
    if (b < g)
        g = g - b;
    else
        g = 0;
    if (g > 0.9) g = 0.9;
    const Int16 dealt = num::CInt(num::Int(raw * (1 - g)));

    target->SetHitpoints(num::Sub32(target->Hitpoints(), dealt));
    return dealt;
}

void clsPlayer::Move(const QString& ExitName) {
    const std::shared_ptr<clsRoom> here = Room();
    if (!here) return;
    const std::shared_ptr<clsRoom> there = here->Exits()->Get_Room(ExitName);
    // An exit the room does not have goes nowhere: the character stays.
    if (!there) return;
    SetRoom(there);
    Raise(&IPlayerEvents::Move);
}

void clsPlayer::SetMonster(std::shared_ptr<clsMonster> v) {
    // "No target" is a blank monster, never no object.
    monster_ = v ? std::move(v) : std::make_shared<clsMonster>();
    Raise(&IPlayerEvents::Attacking);
}

void clsPlayer::Killed(const std::shared_ptr<clsRoom>& StartRoom) {
    const std::shared_ptr<clsPlayer> keepAlive = weak_from_this().lock();

    if (const std::shared_ptr<clsRoom> deathRoom = Room()) {
        deathRoom->SetGold(num::Add32(deathRoom->Gold(), gold_));
        gold_ = 0;
    }

    SetRoom(StartRoom);
    Move(QStringLiteral("Enter"));

    if (level_ >= 10) {
        const Int32 loss = num::CLng(Exp_Needed(level_) / 3.0);
        // Stored directly: the level rule would refuse it at the ceiling.
        if (exp_ > loss) {
            exp_ = exp_ - loss;
        } else {
            const Int32 oldExp = exp_;
            level_ = static_cast<Int16>(level_ - 1);
            exp_ = num::Sub32(Exp_Needed(level_), num::Sub32(loss, oldExp));
        }
        Refresh_Stats();
    }

    hitpoints_ = AdjHPMax();
    mana_ = AdjManaMax();

    drunk_ = 0;
    SetDamage_Shield_Length(0);
    SetDamage_Shield_Amount(0);
    damageAbsorb_ = 0;
    SetStun(0);

    monster_ = std::make_shared<clsMonster>();
}
