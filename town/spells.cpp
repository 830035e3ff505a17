// The spell bar: five slots choosing among the known spells, five cast
// buttons, the cast itself and its cool-down.
#include "town/magic.h"

#include "adventure/adventurecore.h"
#include "adventure/controlmodel.h"
#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/spell.h"
#include "town/spelleffects.h"
#include "town/town_internal.h"

#include <algorithm>

namespace {
const QString kSlot = QStringLiteral("cmbSpell");
const QString kButton = QStringLiteral("cmdSpell");
const QString kTimer = QStringLiteral("timSpell");
const QString kNoneTip = QStringLiteral("Select a spell to be cast for the corresponding Cast Spell button.");
}  // namespace

namespace magic {

// This is R in CastValues. It scales damage power, control chances, heals and Hold's stun.
double Race_Factor(Int16 race) {
    switch (race) {
    case 1: return 1.1;  // elf
    case 2: return 0.5;  // troll
    case 3: return 0.8;  // dwarf
    case 4: return 1.3;  // gnome
    default: return 1.0;
    }
}

QString Spell_Entry_Text(const clsSpell& spell) {
    return spell.Spell_Name() + QLatin1Char('(') + QString::number(spell.Difficulty()) + QLatin1Char(')');
}

QString Spell_Slot_Tip(const clsSpell& spell) {
    return spell.Spell_Name() + QStringLiteral("  Spell Energy Cost: ") + QString::number(spell.Cost()) +
           QStringLiteral("  Skill Level: ") + QString::number(spell.Level()) + QStringLiteral("  Difficulty: ") +
           QString::number(spell.Difficulty());
}

QString Spell_Info_Text(const clsSpell& row) {
    return row.Spell_Name() + QStringLiteral("\r\n") + row.Desc() + QStringLiteral("\r\nSpell Energy Cost: ") +
           QString::number(row.Cost()) + QStringLiteral("    Learning Cost: ") +
           QString::number(rules::SpellLearningPrice(row.Difficulty())) + QStringLiteral(" GEXP   Difficulty: ") +
           QString::number(row.Difficulty());
}

}  // namespace magic

// A function-local static: one MagicCore for the program, built on first use.
MagicCore& Magic() {
    static MagicCore core;
    return core;
}

// Replaces the single instance with a fresh default MagicCore.
void ResetMagicState() { Magic() = MagicCore{}; }

AdventureCore& MagicCore::Adv() const {
    // Throws until core_ points at an AdventureCore.
    if (!core_) throw BMError::ObjectVariableNotSet();
    return *core_;
}

void MagicCore::Print(const QString& text, Int32 color) { Adv().Display(text, color); }

// Every slot is reset to "None" with data -1 at index 0, then every known spell is added to each
// slot. Earlier selections are lost; cmdLearnSpell_Click restores them through
// Apply_Player_Settings.
void MagicCore::Fill_Spell_Combos() {
    ControlModel& c = Adv().Controls();
    const std::shared_ptr<clsPlayer> p = town::Player();
    for (Int16 i = 0; i < rules::kSpellSlots; ++i) {
        const QString list = Ctl(kSlot, i);
        c.Clear(list);
        c.AddItem(list, QStringLiteral("None"), -1);
        c.SetListIndex(list, 0);
    }
    for (const std::shared_ptr<clsSpell>& spell : *p->Spells())
        for (Int16 i = 0; i < rules::kSpellSlots; ++i)
            c.AddItem(Ctl(kSlot, i), magic::Spell_Entry_Text(*spell), spell->SpellNum());
}

void MagicCore::Disable_Spell_Buttons(Int16 disable) {
    // Any nonzero value disables all the cast buttons; zero enables them.
    for (Int16 i = 0; i < rules::kSpellSlots; ++i) Adv().Controls().SetEnabled(Ctl(kButton, i), disable == 0);
}

void MagicCore::cmbSpell_Click(Int16 Index) {
    ControlModel& c = Adv().Controls();
    const QString list = Ctl(kSlot, Index);
    const Int32 n = c.SelectedData(list, -1);
    // -1 marks the "None" row.
    if (n == -1) {
        c.SetToolTip(list, kNoneTip);
        return;
    }
    c.SetToolTip(list, magic::Spell_Slot_Tip(*town::Player()->Spells()->Item(QString::number(n))));
    Show_Selected_Spell_Info(n);
}

void MagicCore::Show_Selected_Spell_Info(Int32 n) {
    // The data file's row, not the character's copy.
    const std::shared_ptr<clsSpell> row = town::Db().Spell_Get(n);
    if (row) Adv().Controls().SetText(QStringLiteral("txtSpellInfo2"), magic::Spell_Info_Text(*row));
}

void MagicCore::cmdSpell_Click(Int16 Index) {
    ControlModel& c = Adv().Controls();
    const QString list = Ctl(kSlot, Index);
    if (town::Player()->Stun() > 0) {
        Print(QStringLiteral("You are too stunned to cast a spell."), magic::White);
        return;
    }
    if (c.ListIndex(list) < 0) {
        Print(QStringLiteral("Please select a spell."), magic::White);
        return;
    }
    const Int32 n = c.SelectedData(list, -1);
    if (n == -1) {
        Print(QStringLiteral("No spell selected for the spell button number ") + QString::number(Index + 1) +
                  QLatin1Char('.'),
              magic::White);
        return;
    }
    Cast_Spell(n);
}

// The order is: check energy, check the effect code, plan, work out the charge, apply, keep the
// target alive, charge, start the cool-down, then the skill roll. The spell is looked up by
// SpellNum among the character's known spells.
void MagicCore::Cast_Spell(Int32 n) {
    AdventureCore& core = Adv();
    const std::shared_ptr<clsPlayer> p = town::Player();
    const std::shared_ptr<clsSpell> spell = p->Spells()->Item(QString::number(n));
    magic::CastValues v;
    v.L = spell->Level();
    v.C = spell->Cost();
    v.D = spell->Delay();
    v.Amount = spell->Amount();
    v.Difficulty = spell->Difficulty();
    v.R = magic::Race_Factor(p->Race());

    // The full cost is needed; the discounted one is charged.
    if (p->Spell_Energy() < v.C) {
        Print(QStringLiteral("You do not have enough spell energy to cast this spell"), magic::White);
        return;
    }
    if (!magic::Known_Effect(spell->Effect())) {
        Print(QStringLiteral("Spell Effect Bombed!"), magic::White);
        return;
    }
    // Plan_Effect may lower v.C and v.D. Both are read again below.
    magic::EffectPlan plan = magic::Plan_Effect(core, *spell, v);
    if (!plan.took) return;

    // Every figure of the charge is worked out before the effect writes, so
    // an overflow leaves the character and the target as they were.
    const Int32 cost = num::CLng(v.C);
    // Example: C 30 after discount gives 36 guild experience.
    const Int32 guild = num::CLng(num::Int(1.2 * v.C));
    // Called only for its range check: an overflow throws here, before plan.apply.
    num::Add32(p->GuildExp(), guild);
    // A cool-down the discount took to nothing still ends by the timer.
    const Int32 interval = std::max<Int32>(num::CLng(num::RoundHalfEven(v.D)), 1);

    plan.apply();
    // A monster whose death nobody handled stays with 1 hit point.
    if (plan.target) AdventureCore::Keep_Unhandled_Alive(plan.target);
    // Both figures are whole and at least 0: no overflow.
    p->SetSpell_Energy(p->Spell_Energy() - static_cast<double>(cost));
    const std::shared_ptr<clsMonster>& now = p->Monster();
    // A practice target gives no guild experience.
    if (!now || now->MonsterClass() != rules::kPracticeTargetClass) p->SetGuildExp(num::Add32(p->GuildExp(), guild));
    core.Display(spell->Effect_Msg(), Color_SpellCast);

    ControlModel& c = core.Controls();
    // The timer fires once per cast; timSpell_Timer turns it off again.
    c.SetValue(kTimer, interval);
    c.SetEnabled(kTimer, true);
    Disable_Spell_Buttons(num::True);

    if (v.L < rules::kSpellSkillMax) {
        const double chances = 10 * v.L + 10;
        const double r = num::Int(RandomSource().Next() * chances + 1);
        // Only the top roll of 10L+10 passes, so the chance is 1 in 10L+10. For example, L 5 gives
        // 1 in 60.
        if (r > 10 * v.L + 9) {
            spell->SetLevel(num::Add32(spell->Level(), 1));
            Print(QStringLiteral("You improve in your ability to use ") + spell->Spell_Name() + QLatin1Char('(') +
                      QString::number(spell->Level()) + QStringLiteral(")."),
                  magic::Yellow);
            // Only slots currently showing this spell get the new tooltip with the raised level.
            for (Int16 i = 0; i < rules::kSpellSlots; ++i)
                if (c.SelectedData(Ctl(kSlot, i), -1) == n) c.SetToolTip(Ctl(kSlot, i), magic::Spell_Slot_Tip(*spell));
        }
    }
    core.Show_Character_Stats();
}

void MagicCore::timSpell_Timer() {
    // Re-enables the buttons and stops the timer, ending the cool-down.
    Disable_Spell_Buttons(num::False);
    Adv().Controls().SetEnabled(kTimer, false);
}
