/*
 * Carries out a monster's special attack on the current player. Monster_Special_Attack is the
 * entry point: it skips dead monsters, lets Chance_Roll on the monster's percentage decide whether
 * anything happens, then dispatches on the monster's effect code. Codes 1 to 17 change hitpoints,
 * mana, stun, slow, shield, haste, weakness or spell energy directly, through small helpers that
 * cap some of these values. Codes 101, 102 and 104 play a seven-line script table through
 * Run_Script. Code 103 runs the thief, which steals gold and may come back as a new monster in
 * another room of the map.
 */
#include "adventure/effects.h"

#include "adventure/effectkit.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

#include <array>

namespace fx {
namespace {

using num::CInt;
using num::CLng;
using num::Div;
using num::Int;

// Heals the monster by d, never above its maximum.
void HealMonster(clsMonster& m, double d) {
    const Int32 hp = CLng(m.Hitpoints() + d);
    m.SetHitpoints(CappedAt(hp, m.HitPointsMax()));
}
// No floor is applied here, so the character's hitpoints can go below zero.
void HurtCharacter(clsPlayer& c, double d) { c.SetHitpoints(CInt(c.Hitpoints() - d)); }
// Stun stops at 10: a stun of 8 plus 4 is stored as 10.
void AddStun(clsPlayer& c, double d) { c.SetStun(CappedAt<Int16>(CInt(c.Stun() + d), 10)); }
// The cap comes from the caller: 20 for scripts and effect 12, 30 for effect 11.
void AddSlow(clsPlayer& c, double d, Int32 cap) { c.SetSlow(CappedAt(CLng(c.Slow() + d), cap)); }

// --- The spell-casters' scripts ----------------------------------------------

enum class Outcome { Freeze, Thunder, ManaBurn, EnergyBurn, DrainByHalf, Blast, Hold, FlameShield };

// One possible turn of a scripted caster: the line shown and what follows from it; amount is read
// only by ManaBurn and EnergyBurn.
struct ScriptLine {
    const char* line;
    Outcome outcome;
    Int16 amount;  // the mana or energy burnt
};

// Seven equally likely outcomes, by k = 1 to 7.
using Script = std::array<ScriptLine, 7>;

// A line listed twice is drawn twice as often, so here DrainByHalf and Blast each come up 2 times
// in 7.
const Script kLich{{
    {"A rush of ice blasts you and you freeze!", Outcome::Freeze, 0},
    {"The shock of thunder slams into you!", Outcome::Thunder, 0},
    {"Your mind slips away.", Outcome::ManaBurn, 600},
    {"You feel weakend and the lich grows stronger.", Outcome::DrainByHalf, 0},
    {"You feel weakend and the lich grows stronger.", Outcome::DrainByHalf, 0},
    {"Fire, Lightning and Ice slam into you at the same time.", Outcome::Blast, 0},
    {"Fire, Lightning and Ice slam into you at the same time.", Outcome::Blast, 0},
}};

// Blast and Hold each take two of the seven places, so each has a 2 in 7 chance.
const Script kPentagram{{
    {"There's a flash and the pentagram is gone. You feel mentally drained.", Outcome::ManaBurn, 600},
    {"The pentagram turns blue and grows to your size. It wraps around you!", Outcome::DrainByHalf, 0},
    {"A shower of meteors flies from the pentagram and smashes you!", Outcome::Blast, 0},
    {"A shower of meteors flies from the pentagram and smashes you!", Outcome::Blast, 0},
    {"Things start to speed up and you feel yourself slow down!", Outcome::Hold, 0},
    {"Things start to speed up and you feel yourself slow down!", Outcome::Hold, 0},
    {"Flame begins to surround Talmok!", Outcome::FlameShield, 0},
}};

// Only Hold appears twice here, so it alone has a 2 in 7 chance.
const Script kDemon{{
    {"Baal'Zok cackles with evil glee as your mind begins to be tapped!", Outcome::ManaBurn, 1000},
    {"Streams of red light escape you body and flow into Baal'Zok!", Outcome::DrainByHalf, 0},
    {"Yellow lightning jumps from the demons fingers striking you!", Outcome::Blast, 0},
    {"Your store of refined energy is dispersed!", Outcome::EnergyBurn, 300},
    {"Hands from the earth begin to grab at you and hold you!", Outcome::Hold, 0},
    {"Hands from the earth begin to grab at you and hold you!", Outcome::Hold, 0},
    {"Large bone spikes protrude from the demon.", Outcome::FlameShield, 0},
}};

void Run_Script(IEffectHost& host, const Script& script, clsMonster& m, clsPlayer& c) {
    const Int16 A = m.Amount();
    const int k = static_cast<int>(Int(Draw() * 7 + 1));
    // at() checks the index, so a k outside 1 to 7 throws std::out_of_range instead of reading
    // past the table.
    const ScriptLine& s = script.at(static_cast<std::size_t>(k - 1));
    host.Display(QString::fromUtf8(s.line), Green);
    switch (s.outcome) {
    case Outcome::Freeze: AddStun(c, Int(Draw() * 4 + 1)); break;
    case Outcome::Thunder: AddStun(c, 2); break;
    case Outcome::ManaBurn: c.SetMana(CInt(c.Mana() - static_cast<double>(s.amount))); break;
    case Outcome::EnergyBurn: c.SetSpell_Energy(CLng(c.Spell_Energy() - static_cast<double>(s.amount))); break;
    case Outcome::DrainByHalf: {
        // Half of a Blast-sized roll; the same d is taken from the character and given to the
        // monster, whose heal still stops at its maximum.
        const double d = Int((A * Draw() + 1) / 2);
        HurtCharacter(c, d);
        HealMonster(m, d);
        break;
    }
    case Outcome::Blast: HurtCharacter(c, Int(A * Draw() + 1)); break;
    case Outcome::Hold: AddSlow(c, Int(Draw() * 8 + 1), 20); break;
    case Outcome::FlameShield:
        m.SetDamage_Shield_Length(CInt(Int(Draw() * 10 + 1) + m.Damage_Shield_Length()));
        // The shield's strength is always 100 here, whatever the monster's amount, unlike effect
        // 13, which uses the amount.
        m.SetDamage_Shield_Amount(100);
        break;
    }
}

// --- The thief -----------------------------------------------------------------

// Whether the thief may flee to room d: a room of the map between the village
// and the last room that is not the character's.
bool Thief_May_Land(Int32 d, Int32 here) {
    // The bounds are checked before MapRooms is indexed, and a null entry means the room number is
    // not on this map.
    return d >= 2 && d <= RoomCount - 1 && d != here && d < static_cast<Int32>(MapRooms.size()) &&
           MapRooms[static_cast<std::size_t>(d)];
}

void Run_Thief(IEffectHost& host, const std::shared_ptr<clsMonster>& thief, clsPlayer& c) {
    const std::shared_ptr<clsRoom> room = c.Room();
    // With no room, here is -1, so no candidate room is ruled out as the character's own.
    const Int32 here = room ? room->RoomNum() : -1;

    // The draw repeats until it hits a room the thief may land in; on a map
    // without one it stays where it is rather than search for ever.
    bool canFlee = false;
    // This scan guarantees that the draw loop below has at least one room it can stop on.
    for (Int32 d = 2; d <= RoomCount - 1 && !canFlee; ++d) canFlee = Thief_May_Land(d, here);
    Int32 d = -1;
    if (canFlee) {
        do {
            // Spans rooms 2 to RoomCount - 1, the same range that Thief_May_Land accepts.
            d = static_cast<Int32>(Int((RoomCount - 2) * Draw() + 2));
        } while (!Thief_May_Land(d, here));
    }

    // Up to a tenth of the purse: 500 gold with a draw of 0.4 gives 20.
    const Int32 stolen = static_cast<Int32>(Int(c.Gold() * 0.1 * Draw()));
    Int32 gold = thief->Gold();
    // Read before the thief is removed, because the new thief takes over these hitpoints and this
    // gold.
    const Int32 hitpoints = thief->Hitpoints();
    if (stolen >= 1) {
        const Int32 left = CLng(static_cast<double>(c.Gold()) - stolen);
        gold = CLng(static_cast<double>(gold) + stolen);
        c.SetGold(left);
    }

    if (canFlee) {
        // Giving the character a blank monster ends the fight with the thief.
        c.SetMonster(std::make_shared<clsMonster>());
        const Int32 number = thief->MonsterNum();
        // The old thief leaves both the host's list and its room before the new one is placed.
        host.Remove_Monster_From_List(number);
        if (const std::shared_ptr<clsRoom> from = thief->Room()) from->Monster_Remove(number);

        // The thief comes back as a new monster: it hates nobody and carries
        // none of the old one's timed effects, only its wounds and purse.
        const std::shared_ptr<clsRoom> to = MapRooms[static_cast<std::size_t>(d)];
        if (const std::shared_ptr<clsMonster> anew = host.Monster_Get(ThiefMonsterNum, ThiefLevel)) {
            anew->SetNPC(0);
            anew->SetHitPointsMax(6500);
            anew->SetHitpoints(hitpoints);
            anew->SetGold(gold);
            anew->SetRoom(to);
            if (anew->MonsterNum() != -2) to->Monster_Add(anew);
        }
    } else {
        // A thief with nowhere to go stays put and only keeps the stolen gold.
        thief->SetGold(gold);
    }

    if (stolen < 1)
        host.Display(QStringLiteral("'Bah, you broke bastard!', snarls Skarvel as he disappears into the shadows."),
                     Green);
    else
        host.Display(QStringLiteral("Your purse feels lighter as Skarvel takes ") + QString::number(stolen) +
                         QStringLiteral(" gold and slips away."),
                     Green);
    // Runs whether or not the thief fled, after the message, so the room's monsters are shown
    // anew.
    host.Fill_Room_Monsters();
}

}  // namespace

void Monster_Special_Attack(IEffectHost& host, const std::shared_ptr<clsMonster>& objMonster) {
    // Held for the whole attack: the thief takes itself out of its room.
    const std::shared_ptr<clsMonster> keep = objMonster;
    const std::shared_ptr<clsPlayer> player = CurrentPlayer();
    clsMonster& m = *keep;
    clsPlayer& c = *player;

    // A slain monster does nothing more: a dead thief would steal, leave its
    // purse on the floor and come back with it elsewhere.
    if (m.Hitpoints() <= 0) return;
    // Percent_Effect decides how often the special attack happens at all.
    if (!Chance_Roll(m.Percent_Effect())) return;

    const Int16 A = m.Amount();
    const double L = m.Level();
    // In most pairs the first code uses the amount as it is and the second a roll from 1 up to it,
    // for example 1 and 2 or 7 and 8.
    switch (m.Effect()) {
    case 1: HurtCharacter(c, A); break;
    case 2: HurtCharacter(c, Int(A * Draw() + 1)); break;
    case 3: HealMonster(m, A); break;
    case 4: HealMonster(m, Int(A * Draw() + 1)); break;
    case 5:
        HurtCharacter(c, A);
        HealMonster(m, A);
        break;
    case 6: {
        // One roll serves both sides, so the monster gains what the character loses, up to its
        // maximum.
        const double d = Int(A * Draw() + 1);
        HurtCharacter(c, d);
        HealMonster(m, d);
        break;
    }
    case 7: c.SetMana(CInt(c.Mana() - static_cast<double>(A))); break;
    case 8: c.SetMana(CInt(c.Mana() - Int(A * Draw() + 1))); break;
    case 9: AddStun(c, Div(A, L)); break;
    case 10: AddStun(c, Int(Div(A, L) * Draw() + 1)); break;
    case 11: AddSlow(c, Div(A, L), 30); break;
    case 12: AddSlow(c, Int(Div(A, L) * Draw() + 1), 20); break;
    case 13:
        m.SetDamage_Shield_Length(CInt(Int(Draw() * 10 + 1) + m.Damage_Shield_Length()));
        m.SetDamage_Shield_Amount(A);
        break;
    case 14:
        m.SetHaste_Time(CInt(Int(Draw() * 5 + 1) + m.Haste_Time()));
        // Haste time adds to what is left, while the haste amount is replaced.
        m.SetHaste_Amount(CInt(Div(A, L)));
        break;
    case 15:
        // The stored amount is A / L but is compared with A itself, so a
        // monster above level 1 sets the weakness anew on every success.
        if (c.Weak_Amount() < A) {
            const Int16 amount = CInt(Div(A, L));
            c.SetWeak_Amount(amount);
            c.SetWeak_Time(CInt(Int(Draw() * 10 + 1)));
        } else if (c.Weak_Amount() == A) {
            c.SetWeak_Time(CInt(Int(Draw() * 10 + 1) + c.Weak_Time()));
        }
        break;
    case 16: c.SetSpell_Energy(CLng(c.Spell_Energy() - static_cast<double>(A))); break;
    case 17: c.SetSpell_Energy(CLng(c.Spell_Energy() - Int(Draw() * A + 1))); break;
    case 101: Run_Script(host, kLich, m, c); break;
    case 102: Run_Script(host, kPentagram, m, c); break;
    case 103: Run_Thief(host, keep, c); break;
    case 104: Run_Script(host, kDemon, m, c); break;
    // An effect code with no case here only shows this notice.
    default: host.Display(QStringLiteral("Monster Effect Bombed!"), Green); break;
    }
    // Shown after every effect that got past the two early returns, scripted ones included, after
    // the script's own line.
    host.Display(m.Effect_Msg(), Green);
}

}  // namespace fx
