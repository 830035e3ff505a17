// The blows of one clock tick: the character's rounds at its target, the
// equipped unique items' effects and the rounds of every hostile monster in
// the room.
#include "adventure/adventurecore.h"
#include "adventure/clockrules.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/ruletables.h"

namespace {
constexpr Int32 kWhite = 0xFFFFFF;
constexpr Int32 kGreen = 0xFF00;
}  // namespace

// Runs the character's side of a tick against t.target and changes t in place. The active mantras,
// then slow, haste and weakness, adjust speed, attack rating and damage before any blow is struck.
// Each mantra adds its cost to t.mantraCost.
void AdventureCore::Player_Rounds(TickValues& t) {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    const std::shared_ptr<clsMonster> target = t.target;
    // A stunned character strikes no blow and pays no mantra cost this tick, because this return
    // comes before any mantra is read.
    if (p->Stun() > 0) {
        Display(QStringLiteral("You are too stunned to attack"), kWhite);
        return;
    }
    if (SpeedOn) {
        const Int16 speed = num::Add16(t.speed, clockrules::Speed_Mantra_Blows(p->Mantra5()));
        const Int16 cost = num::Add16(t.mantraCost, mdlPublic::Mantra_Power(4));
        t.speed = speed;
        t.mantraCost = cost;
        // The speed mantra also raises the attack rating by twice its level, so level 10 adds 20.
        t.attackRating = t.attackRating + p->Mantra5() * 2.0;
        Display(QStringLiteral("***You feel the quickening of the Mantra of Speed***"), Color_Mantra);
    }
    if (AttackOn) {
        t.mantraCost = num::Add16(t.mantraCost, mdlPublic::Mantra_Power(1));
        // Example: Mantra2 at 5 multiplies the rating by 1.5.
        t.attackRating = t.attackRating * (p->Mantra2() * 0.1 + 1.0);
        Display(QStringLiteral("***You strike with the Mantra of Attack***"), Color_Mantra);
    }
    if (BerserkOn) {
        t.mantraCost = num::Add16(t.mantraCost, mdlPublic::Mantra_Power(3));
        // Rage starts from the adjusted damage, not from the tick's.
        t.damage = (p->Mantra4() * 0.1 + 1.0) * p->AdjDamage();
        Display(QStringLiteral("***You feel the Berserker Rage flow into you***"), Color_Mantra);
    }
    // Slow overrides both haste and the speed mantra and cuts the character to one blow. The
    // mantra's cost has already been added and stays.
    if (p->Slow() > 0) {
        Display(QStringLiteral("You feel sluggish and cannot move fast."), kWhite);
        t.speed = 1;
    } else if (p->Haste_Time() > 0) {
        t.speed = num::Add16(t.speed, p->Haste_Amount());
        Display(QStringLiteral("You feel bursting with speed."), kWhite);
    }
    if (p->Weak_Time() > 0) {
        // This runs after the berserk rage, so it cuts the raged damage. Damage 20 with
        // Weak_Amount 30 gives 14.
        t.damage = num::Int(t.damage * (100.0 - p->Weak_Amount()) / 100.0);
        Display(QStringLiteral("You cannot strike with much force in your weakened condition."), kWhite);
    }

    // Blows stop as soon as the target is dead, and a speed of 0 or less gives no blow at all.
    for (Int32 b = 1; target->Hitpoints() > 0 && b <= t.speed; ++b) {
        const Int32 rating = num::CLng(t.attackRating);
        const Int16 damage = num::CInt(t.damage);
        Int16 d = p->Attack_Monster(target, rating, damage);
        // The critical chance compares Roll(1000) with twice the Critical Strike skill, so a skill
        // of 50 needs a roll below 100. The guild gain adds a quarter of the skill, num::Int of
        // 12.5 for a skill of 50.
        if (Roll(1000) < 2.0 * p->CriticalStrike()) {
            const Int16 doubled = num::Mul16(d, 2);
            const Int32 gain = num::Add32(t.guildGain, num::Int(p->CriticalStrike() * 0.25));
            // The blow deals what it reports: the second half goes through the
            // hit-point setter, unless the first half already killed.
            if (d > 0 && target->Hitpoints() > 0) target->SetHitpoints(num::Sub32(target->Hitpoints(), d));
            d = doubled;
            t.guildGain = gain;
            Display(QStringLiteral("You land a Critical Blow!"), Color_PlayerHit);
        }
        if (target->Damage_Shield_Length() > 0 && d > 0) {
            const Int16 amount = target->Damage_Shield_Amount();
            // The target's damage shield hurts the character for every blow that dealt damage. An
            // amount larger than the current hit points leaves the character at 1.
            p->SetHitpoints(amount > p->Hitpoints() ? Int16(1) : num::Sub16(p->Hitpoints(), amount));
            Display(QStringLiteral("You hurt yourself on the defensive protections."), kWhite);
        }
        // The practice target reports every blow, misses included, whatever the miss filter says.
        if (target->MonsterClass() == rules::kPracticeTargetClass) {
            Display(QStringLiteral("Billy Bob screams, 'OUCH! You hit me for %1!").arg(d), Color_PlayerHit);
        } else if (!(d <= 0 && Filter_PlayerMiss)) {
            Display(Player_Hit_Message(target->MonsterName(), d), Color_PlayerHit);
        }
    }
}

// Applies the effect of each equipped unique item to the tick's target, in inventory order. Items
// with effect 0 are skipped, and the loop stops once the target is dead.
void AdventureCore::Item_Effects(TickValues& t) {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    // A stunned character, or one carrying nothing, triggers no item this tick.
    if (p->Stun() != 0 || p->Inventory_Count() <= 0) return;
    const std::shared_ptr<clsMonster> target = t.target;
    for (const std::shared_ptr<clsItem>& item : p->Get_All_Inventory_Item()) {
        if (!item->Equiped() || !item->Unique()) continue;
        if (target->Hitpoints() <= 0) break;
        if (item->Effect() == 0) continue;
        // The effect gets copies: the item itself never changes.
        const Int16 percent = item->Percent_Effect(), amount = item->Amount(), effect = item->Effect();
        const QString message = item->Effect_Msg();
        Apply_Item_Effect(target, percent, message, amount, effect);
    }
}

// Runs every monster in the character's room against the character. Returns false the moment the
// character dies in hardcore mode, so the caller ends the tick. Returns true otherwise, including
// when the character has no room.
bool AdventureCore::Monster_Rounds(TickValues& t) {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    // Records whether a damage-absorbing shield was up when the rounds began. This lets the
    // breaking of the shield be told once, apart from the shield holding.
    bool shieldUp = p->Damage_Absorb() > 0;
    const std::shared_ptr<clsRoom> start = p->Room();
    if (!start) return true;
    const Int16 n = start->MonsterCount();
    for (int i = 1; i <= n; ++i) {
        // A death moves the character: the rest of the loop works on the room
        // it stands in now.
        const std::shared_ptr<clsRoom> room = p->Room();
        if (!room) break;
        const std::shared_ptr<clsMonster> m = room->Monster_Get_Index(static_cast<Int16>(i));
        // A monster with MonsterNum -1 does no fighting, but it still reaches the countdowns
        // below.
        if (m->MonsterNum() != -1) {
            const std::shared_ptr<clsPlayer> h = m->Find_HateList(p->PlayerNum());
            // A PlayerNum of -1 means the character is not on this monster's hate list. An Aggro 2
            // monster then adds the character only while the character already has a target. It
            // strikes no blow in this pass, because h was read before the add.
            if (h->PlayerNum() == -1) {
                if (p->Monster()->MonsterNum() != -1 && m->Aggro() == 2) m->Add_HateList(p);
            } else {
                t.fighting = true;
                if (p->Monster()->MonsterNum() == -1) p->SetMonster(m);
                const QString name = m->MonsterName();
                if (m->Stun() > 0) {
                    // A stunned monster loses one point of stun each tick instead of attacking.
                    // The message tells whether any stun is left.
                    m->SetStun(num::Sub16(m->Stun(), 1));
                    Display(name + (m->Stun() > 0 ? QStringLiteral(" is too stunned to attack!")
                                                  : QStringLiteral(" begins to recover from the stun.")),
                            kWhite);
                } else {
                    Int16 speed = m->Attack_Speed();
                    if (m->Slow() > 0) {
                        speed = 1;
                        Display(name + QStringLiteral(" moves slowly."), kWhite);
                        m->SetSlow(num::Sub16(m->Slow(), 1));
                    } else if (m->Haste_Time() > 0) {
                        speed = num::Add16(speed, m->Haste_Amount());
                        Display(QStringLiteral("The ") + name + QStringLiteral(" is blindingly fast!"), kWhite);
                    }
                    // The defense mantra is charged, and multiplies t.armour, at most once per
                    // tick, at the first monster that actually attacks. A tick with no attacking
                    // monster pays nothing for it. Mantra3 at 5 gives 1.5 times the armour.
                    if (!t.defenseApplied && DefenseOn) {
                        const Int16 cost = num::Add16(t.mantraCost, mdlPublic::Mantra_Power(2));
                        t.defenseApplied = true;
                        t.armour = t.armour * (p->Mantra3() * 0.1 + 1.0);
                        t.mantraCost = cost;
                        Display(QStringLiteral("***You feel quick and nimble***"), Color_Mantra);
                    }
                    // A monster the damage shield killed leaves the fight at once.
                    for (Int32 b = 1; p->Hitpoints() > 0 && m->Hitpoints() > 0 && b <= speed; ++b) {
                        Int16 d = 0;
                        // Dodge is tried first. Parry gets a fresh roll only when the dodge fails.
                        // Each success adds a quarter of that skill to the guild gain (Dodge 40
                        // adds 10) and leaves d at 0.
                        if (Roll(1000) < p->Dodge()) {
                            t.guildGain = num::Add32(t.guildGain, num::Int(p->Dodge() * 0.25));
                            Display(QStringLiteral("You dodge the attack!"), Color_Mantra);
                        } else if (Roll(1000) < p->Parry()) {
                            t.guildGain = num::Add32(t.guildGain, num::Int(p->Parry() * 0.25));
                            Display(QStringLiteral("You parry with your weapon."), Color_Mantra);
                        } else {
                            d = m->Attack_Player(h, num::CInt(t.armour));
                            // A hardcore death during the blow ends the rounds at once, so the
                            // countdowns below do not run either.
                            if (HardcoreDeath) return false;
                        }
                        // The shatter message appears once, on the first blow that finds the
                        // absorb used up. While the shield holds, the holding line replaces the
                        // hit line.
                        if (p->Damage_Absorb() == 0 && shieldUp) {
                            Display(QStringLiteral("The shield shatters as ") + name + QStringLiteral(" smashes through!"),
                                    kWhite);
                            shieldUp = false;
                        } else if (p->Damage_Absorb() > 0 && shieldUp) {
                            Display(QStringLiteral("The protective shield holds as ") + name +
                                        QStringLiteral(" tried to break through."),
                                    kWhite);
                        } else if (!(d == 0 && Filter_MonsterMiss)) {
                            Display(Monster_Hit_Message(name, d), Color_MonsterHit);
                        }
                        // The character's damage shield strikes back only for blows that dealt
                        // damage. An amount above the monster's hit points leaves the monster at
                        // 1.
                        if (p->Damage_Shield_Length() > 0 && d > 0) {
                            const Int16 a = h->Damage_Shield_Amount();
                            m->SetHitpoints(a > m->Hitpoints() ? 1 : num::Sub32(m->Hitpoints(), a));
                            // Only the tick's target dies of it; any other stays at 1.
                            Keep_Unhandled_Alive(m);
                            Display(name + QStringLiteral(" hurts itself on your protections."), kWhite);
                        }
                    }
                    if (m->Effect() > 0 && !HardcoreDeath) Monster_Special_Attack(m);
                    // Killed by the special attack: the tick ends as after a blow.
                    if (HardcoreDeath) return false;
                }
            }
        }
        // These countdowns run for every index the loop reaches, whether the monster fought, was
        // stunned or was not hostile.
        if (m->Damage_Shield_Length() > 0) {
            m->SetDamage_Shield_Length(num::Sub16(m->Damage_Shield_Length(), 1));
            if (m->Damage_Shield_Length() == 0) {
                Display(QStringLiteral("The ") + m->MonsterName() + QStringLiteral("'s offensive shield fades."), kGreen);
                m->SetDamage_Shield_Amount(0);
            }
        }
        if (m->Haste_Time() > 0) {
            m->SetHaste_Time(num::Sub16(m->Haste_Time(), 1));
            if (m->Haste_Time() == 0) {
                Display(QStringLiteral("The ") + m->MonsterName() + QStringLiteral(" begins to slow to a normal speed."),
                        kGreen);
                m->SetHaste_Amount(0);
            }
        }
    }
    return true;
}
