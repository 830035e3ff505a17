// The game clock: one tick every two seconds runs everything in an
// adventure that happens by itself, in a fixed order.
#include "adventure/adventurecore.h"
#include "adventure/clockrules.h"
#include "adventure/services.h"
#include "model/aura.h"
#include "model/bonus.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"

namespace {
constexpr Int32 kWhite = 0xFFFFFF;
}  // namespace

void AdventureCore::Timer_Timer() {
    // The timer keeps firing while a box or window opened inside a tick
    // waits: that tick is dropped, never run inside this one.
    TickGuard::Scope scope(ClockGuard);
    if (!scope.Entered()) return;
    Guarded([this] { Clock_Tick(); });
}

void AdventureCore::Show_Attack_Target(const std::shared_ptr<clsMonster>& objMonster) {
    if (objMonster->Hitpoints() < 0) {
        controls_.SetCaption(QStringLiteral("lblAttacking"), QStringLiteral("Attacking: None"));
        controls_.SetValue(QStringLiteral("PBMonster"), 0);
        return;
    }
    controls_.SetCaption(QStringLiteral("lblAttacking"), QStringLiteral("Attacking: ") + objMonster->MonsterName());
    controls_.SetRange(QStringLiteral("PBMonster"), 0, objMonster->HitPointsMax());
    controls_.SetValue(QStringLiteral("PBMonster"), objMonster->Hitpoints());
}

void AdventureCore::Hardcore_Exit() {
    Show_Hardcore_End();
    Unload();
}

void AdventureCore::Show_Hardcore_End() {
    // Reached from the clock and from every other way the window closes
    // (its close box, the tray's Exit): shown once, whichever comes first.
    if (hardcoreEndShown_) return;
    hardcoreEndShown_ = true;
    if (view_) view_->HideWindow();
    if (ShowMainMenu) ShowMainMenu();
    if (UnloadMenuCharacter)
        UnloadMenuCharacter();
    else
        CurrentPlayer() = std::make_shared<clsPlayer>();
    if (view_) view_->ShowDeathScreen();
}

void AdventureCore::Clock_Tick() {
    if (HardcoreDeath != 0) {
        Hardcore_Exit();
        return;
    }
    // A death or a script may replace the current character: the tick
    // finishes on the one it started with.
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();

    // Play time: one minute for every minute of ticks.
    if (TickCount + 1 >= rules::kTicksPerPlayedMinute) {
        const Int32 minutes = num::Add32(p->Time(), 1);
        TickCount = 0;
        p->SetTime(minutes);
    } else {
        TickCount = TickCount + 1;
    }

    TickValues t;
    Sober_Up();
    Regenerate_Mana();
    Regenerate_Hitpoints();
    if (Location == 2) Display(QStringLiteral("***The Temple refreshes your soul***"), Color_Mantra);
    t.mantraCost = num::Add16(t.mantraCost, Apply_Healing_Mantra());

    t.speed = p->AdjAttackSpeed();
    t.armour = p->AdjAc();
    t.attackRating = num::CLng(p->AdjAttackRating() - 5.0 * p->Drunk());
    t.damage = p->Damage();

    // The character's rounds at its target, then its items' effects.
    if (p->Monster()->MonsterNum() != -1) {
        const std::shared_ptr<clsRoom> room = p->Room();
        t.target = room ? room->Monster_Get_Num(p->Monster()->MonsterNum()) : std::make_shared<clsMonster>();
        Bind_EventMonster(t.target);
        if (t.target->MonsterNum() != -1) {
            t.fighting = true;
            Player_Rounds(t);
        }
        Item_Effects(t);
    }

    // The character's conditions wear off.
    if (p->Stun() > 0) {
        p->SetStun(num::Sub16(p->Stun(), 1));
        if (p->Stun() == 0) Display(QStringLiteral("You begin to shake the stun off."), kWhite);
    }
    if (p->Slow() > 0) {
        p->SetSlow(num::Sub32(p->Slow(), 1));
        if (p->Slow() == 0) Display(QStringLiteral("You begin to move at normal speed."), kWhite);
    }
    if (p->Weak_Time() > 0) {
        p->SetWeak_Time(num::Sub16(p->Weak_Time(), 1));
        if (p->Weak_Time() == 0) Display(QStringLiteral("Your strength returns to you."), kWhite);
    }

    if (t.fighting) {
        Show_Attack_Target(t.target);
    } else {
        controls_.SetCaption(QStringLiteral("lblAttacking"), QStringLiteral("Attacking: None"));
        controls_.SetValue(QStringLiteral("PBMonster"), 0);
    }

    // The room's monsters; a hardcore death ends the tick at once.
    if (!Monster_Rounds(t)) return;
    if (t.fighting) Display(QString(42, QLatin1Char('_')), kWhite);

    Mantra_Upkeep(t);
    Effect_Countdowns();
    if (t.fighting) Wimpy_Flight();

    p->SetGuildExp(num::Add32(t.guildGain, p->GuildExp()));
    if (Services().Run_Story_Event) Services().Run_Story_Event(nullptr, nullptr, 0);
    // The ending window waits inside the story's step: the adventure may have
    // ended while it was open, and then the tick is over.
    if (!loaded_) return;
    p->Refresh_Stats();
    Show_Character_Stats();
}

void AdventureCore::Mantra_Upkeep(TickValues& t) {
    if (t.mantraCost == 0) return;
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    // While any mantra costs mana, the tick's regeneration is paid back too.
    const Int16 cost = num::Add16(t.mantraCost, p->AdjManaRegen());
    const Int16 mana = num::Sub16(p->Mana(), cost);
    const Int32 gain = p->Monster()->MonsterClass() == rules::kPracticeTargetClass
                           ? t.guildGain
                           : num::Add32(t.guildGain, num::Int(1.2 * cost));
    p->SetMana(mana);
    t.guildGain = gain;
    if (p->Mana() < 1) {
        Display(QStringLiteral("****You cannot maintain the MANTRA****"), Color_Mantra);
        Stop_All_Mantras();
    }
}

void AdventureCore::Effect_Countdowns() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    if (p->Damage_Shield_Length() > 0) {
        p->SetDamage_Shield_Length(num::Sub16(p->Damage_Shield_Length(), 1));
        if (p->Damage_Shield_Length() == 0) {
            Display(QStringLiteral("Your offensive shield fades."), Color_Mantra);
            p->SetDamage_Shield_Amount(0);
        }
    }
    if (p->Haste_Time() > 0) {
        p->SetHaste_Time(num::Sub16(p->Haste_Time(), 1));
        if (p->Haste_Time() == 0) {
            Display(QStringLiteral("Your burst of quickness comes to an end."), Color_Mantra);
            p->SetHaste_Amount(0);
        }
    }

    // An aura gives back exactly what it lent, whatever the bonus holds now.
    // The bonus it leaves is worked out before anything changes, so an
    // overflow leaves the aura running as it was.
    clsBonus& bonus = *p->Bonuses();
    struct Fade {
        AttributeAura aura;
        const char* line;
    };
    static const Fade fades[] = {
        {AttributeAura::Strength, "Your Burst of Strength fades."},
        {AttributeAura::Wisdom, "Your are enlightenment fades."},
        {AttributeAura::Dexterity, "Your Burst of Dexterity fades."},
        {AttributeAura::Intelligence, "Your burst of Intelligence fades."},
    };
    for (const Fade& fade : fades) {
        const AuraFields& f = Aura_Fields(fade.aura);
        const int64_t time = f.time(*p);
        if (time <= 0) continue;
        if (time - 1 != 0) {
            f.setTime(*p, time - 1);
            continue;
        }
        const Int16 restored = num::Sub16(f.bonus(bonus), f.amount(*p));
        f.setTime(*p, 0);
        Display(QString::fromLatin1(fade.line), Color_Mantra);
        f.setBonus(bonus, restored);
        f.setAmount(*p, 0);
    }
}

void AdventureCore::Wimpy_Flight() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    const double wimpy = clockrules::Wimpy_Value(controls_.Text(QStringLiteral("txtWimpy")));
    if (!clockrules::Wimpy_Flees(wimpy, p->AdjHPMax(), p->Hitpoints())) return;
    // North, East or South: flight never takes the West exit.
    const Int16 d = static_cast<Int16>(Roll0(3));
    const QString button = Ctl(QStringLiteral("cmdExits"), d);
    if (controls_.Enabled(button)) {
        Display(QStringLiteral("Your legs carry you out of battle."), kWhite);
        cmdExits_Click(d);
    } else {
        Display(QStringLiteral("In panic and confusion you try to run ") + controls_.Caption(button) +
                    QStringLiteral(" and go nowhere!!!"),
                kWhite);
    }
}
