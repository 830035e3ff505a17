#pragma once
// Magic on the adventure window: the spell bar and casting, the temple's
// spell page and the five mantras. QtCore only: the window is reached
// through the adventure core and its control model.
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>

class AdventureCore;
class clsSpell;

namespace magic {
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 Yellow = 0xFFFF;

// How strongly a race's spells work.
double Race_Factor(Int16 race);
// "Name(difficulty)", the text of a spell in the spell-bar and temple lists.
QString Spell_Entry_Text(const clsSpell& spell);
// The tool tip of a spell slot holding the character's spell.
QString Spell_Slot_Tip(const clsSpell& spell);
// The description shown under the spell bar and on the temple's page.
QString Spell_Info_Text(const clsSpell& row);
// How many mantras may run at once at a character level.
Int16 Allowed_Mantras(Int16 level);
}  // namespace magic

class MagicCore {
public:
    // The adventure the rules work on; nullptr detaches it.
    void SetCore(AdventureCore* core) { core_ = core; }
    AdventureCore* Core() const { return core_; }

    // ---- spell bar and casting
    void Fill_Spell_Combos();
    void Disable_Spell_Buttons(Int16 disable);
    void cmbSpell_Click(Int16 Index);
    void Show_Selected_Spell_Info(Int32 n);
    void cmdSpell_Click(Int16 Index);
    void Cast_Spell(Int32 n);
    void timSpell_Timer();

    // ---- spell learning (the temple's spell page)
    void Fill_Learnable_Spells();
    void lstSpellTrain_Click();
    void Show_Learnable_Spell_Info(Int32 n);
    void cmdLearnSpell_Click();

    // ---- mantras
    // 0 to 4 the main buttons, 5 to 9 the quick buttons of the same mantras.
    void cmdMantra_Click(Int16 Index);
    void cmdMantraDown_Click(Int16 Index);
    void cmdMantraUP_Click(Int16 Index);

private:
    AdventureCore& Adv() const;
    void Print(const QString& text, Int32 color);
    // Caption, on flag and indicator of a mantra switched together.
    void Set_Mantra_State(Int16 Index, bool on);

    AdventureCore* core_ = nullptr;
};

// The one magic core of the running game.
MagicCore& Magic();

BM_PROGRAM_STATE_RESET(6, "town magic", ResetMagicState)
