// The temple's spell page: the spells the character may learn now, their
// descriptions and the learning itself.
#include "town/magic.h"

#include "adventure/adventurecore.h"
#include "adventure/controlmodel.h"
#include "datastore/bmdb.h"
#include "model/player.h"
#include "model/spell.h"
#include "town/inventory.h"
#include "town/town_internal.h"

namespace {
const QString kList = QStringLiteral("lstSpellTrain");
const QString kInfo = QStringLiteral("txtSpellInfo");
}  // namespace

void MagicCore::Fill_Learnable_Spells() {
    ControlModel& c = Adv().Controls();
    const std::shared_ptr<clsPlayer> p = town::Player();
    town::ClearListAndPane(c, kList, kInfo);
    const QStringList a = town::Db().Get_All_Spells(p->Level());
    const int n = a.isEmpty() ? 0 : a[0].toInt();
    for (int i = 1; i <= 2 * n - 1 && i + 1 < a.size(); i += 2) {
        // The data store lists spells by number; a known one is not offered.
        if (p->Spells()->Item(a[i + 1])->SpellNum() == 0) c.AddItem(kList, a[i], a[i + 1].toInt());
    }
    if (c.ListCount(kList) == 0) c.AddItem(kList, QStringLiteral("No available spells to learn"), -1);
}

void MagicCore::lstSpellTrain_Click() {
    ControlModel& c = Adv().Controls();
    const Int32 n = c.SelectedData(kList, -1);
    if (n == -1)
        c.SetText(kInfo, QStringLiteral("There are no spells to learn at this time."));
    else
        Show_Learnable_Spell_Info(n);
}

void MagicCore::Show_Learnable_Spell_Info(Int32 n) {
    const std::shared_ptr<clsSpell> row = town::Db().Spell_Get(n);
    if (row) Adv().Controls().SetText(kInfo, magic::Spell_Info_Text(*row));
}

void MagicCore::cmdLearnSpell_Click() {
    AdventureCore& core = Adv();
    ControlModel& c = core.Controls();
    if (c.ListIndex(kList) < 0) {
        Print(QStringLiteral("Please select a spell to learn."), magic::White);
        return;
    }
    const Int32 n = c.SelectedData(kList, -1);
    if (n == -1) return;
    clsBMDB& db = town::Db();
    const std::shared_ptr<clsPlayer> p = town::Player();
    const std::shared_ptr<clsSpell> row = db.Spell_Get(n);
    if (!row) return;
    const Int32 price = num::Mul32(row->Difficulty(), 10000);
    if (p->GuildExp() < price) {
        Print(QStringLiteral("You dont have enough guild experience to learn this spell"), magic::White);
        return;
    }
    const Int32 left = num::Sub32(p->GuildExp(), price);
    const QString key = QString::number(row->SpellNum());
    {
        // The price and the spell are stored together or not at all:
        // refused by the file (its box says why), nothing was learnt.
        OwnedAction learn(p);
        p->SetGuildExp(left);
        p->Spells()->Add(row->Effect_Msg(), row->Amount(), row->Effect(), row->SpellNum(), row->Desc(), row->Delay(), 0,
                         row->Spell_Name(), row->Cost(), row->Difficulty(), key);
        if (!learn.Save()) {
            p->Spells()->Remove(key);
            return;
        }
    }
    Int32 slot[5];
    for (Int16 i = 0; i <= 4; ++i) slot[i] = c.SelectedData(Ctl(QStringLiteral("cmbSpell"), i), -1);
    db.Player_Spell_Settings_Save(p->PlayerNum(), slot[0], slot[1], slot[2], slot[3], slot[4]);

    Fill_Spell_Combos();
    Fill_Learnable_Spells();
    Print(QStringLiteral("You have learned ") + row->Spell_Name(), magic::White);
    // The slots get back the choices stored above.
    core.Apply_Player_Settings();
}
