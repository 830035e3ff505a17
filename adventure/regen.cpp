// Regeneration, sobering and the mantras' bookkeeping on the game clock.
#include "adventure/adventurecore.h"
#include "adventure/clockrules.h"
#include "adventure/services.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/player.h"
#include "model/random.h"
#include "model/ruletables.h"

namespace {
constexpr Int32 kYellow = 0xFFFF;
}

void AdventureCore::Sober_Up() {
    clsPlayer& p = *CurrentPlayer();
    if (Roll(100) > 5) return;
    if (p.Drunk() <= 0) return;
    p.SetDrunk(num::Sub32(p.Drunk(), p.Level()));
    if (p.Drunk() > 0) {
        Display(clockrules::Sober_Line(Roll(5)), kYellow);
    } else {
        p.SetDrunk(0);
        Display(QStringLiteral("You don't feel drunk anymore."), kYellow);
    }
}

void AdventureCore::Regenerate_Mana() {
    clsPlayer& p = *CurrentPlayer();
    // Mana above the maximum also "regenerates": the setter brings it back.
    if (p.Mana() != p.AdjManaMax()) {
        const double gain =
            clockrules::Regen_Gain(p.AdjManaRegen(), clockrules::Regen_Factors(p.Race()).mana, Location == 2, p.Drunk());
        p.SetMana(num::CInt(p.Mana() + gain));
    }
    // Gnomes draw spell energy from the air whatever their mana.
    if (p.Race() == 4) p.SetSpell_Energy(num::CLng(num::Int(p.Level() / 10.0 * 1.5) + p.Spell_Energy() + 1.0));
}

void AdventureCore::Regenerate_Hitpoints() {
    clsPlayer& p = *CurrentPlayer();
    if (p.Hitpoints() == p.AdjHPMax()) return;
    const double gain =
        clockrules::Regen_Gain(p.AdjHPRegen(), clockrules::Regen_Factors(p.Race()).hp, Location == 2, p.Drunk());
    p.SetHitpoints(num::CInt(p.Hitpoints() + gain));
}

Int16 AdventureCore::Apply_Healing_Mantra() {
    const std::shared_ptr<clsPlayer> p = CurrentPlayer();
    if (!(p->Hitpoints() < p->AdjHPMax() && HealingOn)) return 0;
    // Both figures are worked out before the character changes, so an
    // overflow in either leaves it as it was.
    const Int16 cost = mdlPublic::Mantra_Power(0);
    const Int16 healed = num::CInt(static_cast<double>(p->AdjHPRegen()) * (p->Mantra1() + 3.0) + p->Hitpoints());
    p->SetHitpoints(healed);
    if (p->Hitpoints() > p->AdjHPMax()) p->SetHitpoints(p->AdjHPMax());
    Display(QStringLiteral("***You feel the soothing calm of the Mantra of Healing***"), Color_Mantra);
    return cost;
}

void AdventureCore::Stop_All_Mantras() {
    for (Int16 i = 0; i < rules::kMantraCount; ++i) {
        if (controls_.Caption(Ctl(QStringLiteral("cmdMantra"), i)) != QLatin1String("On")) continue;
        // The mantra switch itself belongs to the town's mantra buttons.
        Fire(QStringLiteral("cmdMantra"), QStringLiteral("Click"), i);
        Set_Mantra_Indicator(i, 1);
    }
    HealingOn = false;
    AttackOn = false;
    DefenseOn = false;
    BerserkOn = false;
    SpeedOn = 0;
}

Int16 AdventureCore::Count_Active_Mantras() {
    Int16 n = 0;
    for (int i = 0; i < rules::kMantraCount; ++i)
        if (controls_.Caption(Ctl(QStringLiteral("cmdMantra"), i)) == QLatin1String("On")) ++n;
    return n;
}
