// The pub: its drinks, their price and the drunkenness they bring.
#include "adventure/adventurecore.h"
#include "model/gamerules.h"
#include "model/mdlpublic.h"
#include "model/player.h"
#include "town/town_internal.h"
#include "town/village.h"

namespace {
const QString kPub = QStringLiteral("lstPub");
}

// The row data holds the price that is charged. Example: listed 20 is stored as Int(15.0) = 15.
void VillageCore::Fill_Pub_Menu() {
    ControlModel& c = C().Controls();
    c.Clear(kPub);
    for (int i = 0; i < village::DrinkCount; ++i) {
        const village::Drink& d = village::Drink_At(i);
        // The menu shows the listed price; three quarters of it is charged.
        c.AddItem(kPub,
                  QString::fromLatin1(d.name) + QStringLiteral("\tPrice : ") + QString::number(d.listed),
                  static_cast<Int32>(num::Int(0.75 * d.listed)));
    }
}

void VillageCore::cmbBuyDrink_Click() {
    ControlModel& c = C().Controls();
    const int row = c.ListIndex(kPub);
    if (row < 0) {
        Print(QStringLiteral("Please Select a Drink."));
        return;
    }
    // Strength comes from the row index and the price from the row data, so the list must keep
    // Drink_At order.
    const Int16 s = village::Drink_Strength(row);
    const Int32 price = c.ItemData(kPub, row);
    const auto p = town::Player();
    if (!village::Can_Pay(*p, price)) {
        Print(QStringLiteral("You can't afford that!."));
        return;
    }
    // The same limit as drink items: going above DrunkLimit is refused, and reaching it exactly is
    // allowed. Nothing is paid.
    if (static_cast<double>(p->Drunk()) + s > rules::DrunkLimit(p->Level())) {
        Print(QStringLiteral("Drinking that much would kill you!"));
        return;
    }
    const Int32 drunk = num::Add32(p->Drunk(), s);
    village::Pay(*p, price);
    p->SetDrunk(drunk);
    // Pub drinks restore four times their strength. Strength 3 adds 12 to hit points and 12 to
    // mana.
    p->SetHitpoints(num::Add16(p->Hitpoints(), 4 * s));
    p->SetMana(num::Add16(p->Mana(), 4 * s));
    Show_Gold();
    // The drink name is read back from the row text, split at the tab, field 1.
    Print(QStringLiteral("You wolf down your ") + mdlPublic::Get_Field(c.List(kPub, row), 1, QStringLiteral("\t")) +
          QStringLiteral("."));
}

void VillageCore::lstPub_MouseMove(Int16 row) { Row_Tip(kPub, row); }
