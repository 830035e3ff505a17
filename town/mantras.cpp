// The five mantras: switching them on and off within the level limit, and
// the chosen levels' "-" and "+" buttons.
#include "town/magic.h"

#include "adventure/adventurecore.h"
#include "adventure/controlmodel.h"
#include "model/gamerules.h"
#include "model/player.h"
#include "model/ruletables.h"
#include "town/town_internal.h"

namespace {

// Each mantra's chosen level, maximum and flag, numbered as the mantras.
struct MantraRow {
    // The getters are member-function pointers, called through ((*p).*m.level)(). The setters are
    // plain function pointers made from lambdas without captures.
    Int32 (clsPlayer::*level)() const;
    void (*setLevel)(clsPlayer&, Int32);
    Int16 (clsPlayer::*max)() const;
    void (*setFlag)(AdventureCore&, bool);
};

// Rows follow mantra order 0 to 4, the same Index that the cmdMantra buttons and rules::MantraName
// use. SpeedOn takes num::Flag(on) instead of a bool.
const MantraRow kMantras[] = {
    {&clsPlayer::Mantra1, [](clsPlayer& p, Int32 v) { p.SetMantra1(v); }, &clsPlayer::Mantra1Max,
     [](AdventureCore& c, bool on) { c.HealingOn = on; }},
    {&clsPlayer::Mantra2, [](clsPlayer& p, Int32 v) { p.SetMantra2(v); }, &clsPlayer::Mantra2Max,
     [](AdventureCore& c, bool on) { c.AttackOn = on; }},
    {&clsPlayer::Mantra3, [](clsPlayer& p, Int32 v) { p.SetMantra3(v); }, &clsPlayer::Mantra3Max,
     [](AdventureCore& c, bool on) { c.DefenseOn = on; }},
    {&clsPlayer::Mantra4, [](clsPlayer& p, Int32 v) { p.SetMantra4(v); }, &clsPlayer::Mantra4Max,
     [](AdventureCore& c, bool on) { c.BerserkOn = on; }},
    {&clsPlayer::Mantra5, [](clsPlayer& p, Int32 v) { p.SetMantra5(v); }, &clsPlayer::Mantra5Max,
     [](AdventureCore& c, bool on) { c.SpeedOn = num::Flag(on); }},
};

const QString kMantra = QStringLiteral("cmdMantra");

}  // namespace

// Thresholds: levels up to 7 allow one mantra, 8 to 17 two, 18 to 49 three, 50 to 69 four, and 70
// and up all five.
Int16 magic::Allowed_Mantras(Int16 level) {
    if (level <= 7) return 1;
    if (level <= 17) return 2;
    if (level <= 49) return 3;
    if (level <= 69) return 4;
    return 5;
}

// The main button's "On"/"Off" caption is the state that cmdMantra_Click and cmdMantraDown_Click
// read back, so it changes together with the core's flag.
void MagicCore::Set_Mantra_State(Int16 Index, bool on) {
    AdventureCore& core = Adv();
    const MantraRow& m = kMantras[Index];
    const QString state = on ? QStringLiteral("On") : QStringLiteral("Off");
    core.Controls().SetCaption(Ctl(kMantra, Index), state);
    m.setFlag(core, on);
    // The quick button reads "<name> On" / "<name> Off".
    core.Controls().SetCaption(Ctl(kMantra, Index + rules::kMantraCount),
                               QLatin1String(rules::MantraName(Index)) + QLatin1Char(' ') + state);
    // The indicator gets the inverse value: num::False when the mantra is on, num::True when it is
    // off.
    core.Set_Mantra_Indicator(Index, on ? num::False : num::True);
}

void MagicCore::cmdMantra_Click(Int16 Index) {
    // The quick buttons act as their main buttons; no other index names a
    // mantra.
    if (Index >= rules::kMantraCount && Index < 2 * rules::kMantraCount)
        Index = static_cast<Int16>(Index - rules::kMantraCount);
    if (Index < 0 || Index >= rules::kMantraCount) return;
    AdventureCore& core = Adv();
    // A mantra that is on switches off without any level or mana check.
    if (core.Controls().Caption(Ctl(kMantra, Index)) == QLatin1String("On")) {
        Set_Mantra_State(Index, false);
        return;
    }
    const std::shared_ptr<clsPlayer> p = town::Player();
    const Int16 allowed = magic::Allowed_Mantras(p->Level());
    // Example: level 10 allows 2. With two mantras already on, a third is refused.
    if (core.Count_Active_Mantras() >= allowed) {
        Print(QStringLiteral("You can only have ") + QString::number(allowed) + QStringLiteral(" Mantra(s) going at once."),
              magic::White);
        return;
    }
    // Nothing is charged here: the clock takes the upkeep from the next tick.
    if (p->Mana() < mdlPublic::Mantra_Power(Index)) {
        Print(QStringLiteral("You do not have enough mana to start this Mantra."), magic::White);
        return;
    }
    Set_Mantra_State(Index, true);
}

void MagicCore::cmdMantraUP_Click(Int16 Index) {
    if (Index < 0 || Index >= rules::kMantraCount) return;
    const std::shared_ptr<clsPlayer> p = town::Player();
    const MantraRow& m = kMantras[Index];
    const Int32 level = ((*p).*m.level)();
    // Compared in double. A level of 4 with a maximum of 5 becomes 5. At 5 nothing changes and the
    // stats are not redrawn.
    if (level + 1.0 > ((*p).*m.max)()) return;
    m.setLevel(*p, level + 1);
    Adv().Show_Character_Stats();
}

void MagicCore::cmdMantraDown_Click(Int16 Index) {
    if (Index < 0 || Index >= rules::kMantraCount) return;
    const std::shared_ptr<clsPlayer> p = town::Player();
    const MantraRow& m = kMantras[Index];
    const Int32 level = ((*p).*m.level)();
    if (level - 1.0 < 0) return;
    m.setLevel(*p, level - 1);
    // Lowering a running mantra to level 0 also switches it off.
    if (level - 1 == 0 && Adv().Controls().Caption(Ctl(kMantra, Index)) == QLatin1String("On"))
        Set_Mantra_State(Index, false);
    Adv().Show_Character_Stats();
}
