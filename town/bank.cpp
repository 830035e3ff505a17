// The bank: its two buttons and the rules of its dialog.
#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/leadingnumber.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/purse.h"
#include "town/inventory.h"
#include "town/town_internal.h"
#include "town/village.h"

#include <cmath>

namespace {
const QString kTitle = QStringLiteral("Enter amount");

void Refuse(const QString& text, int icon) { MsgBox(text, box::Buttons::OkOnly | icon, kTitle); }
}  // namespace

void VillageCore::Enable_Bank_Buttons(bool on) {
    ControlModel& c = C().Controls();
    c.SetEnabled(QStringLiteral("cmdDeposit"), on);
    c.SetEnabled(QStringLiteral("cmdWithdraw"), on);
    // The dialog acts on the village's bank only.
    if (!on) Close_Bank();
}

void VillageCore::cmdDeposit_Click() { Open_Bank(true); }
void VillageCore::cmdWithdraw_Click() { Open_Bank(false); }

void VillageCore::Open_Bank(bool deposit) {
    const auto p = town::Player();
    TransType = deposit;
    BankText = QString::number(deposit ? p->Gold() : p->BankGold());
    const QString question = deposit ? QStringLiteral("How much gold would you like to deposit?")
                                     : QStringLiteral("How much gold would you like to withdraw?");
    bankOpen_ = true;
    if (bankView_) bankView_->ShowBank(question, BankText);
}

void VillageCore::Close_Bank() {
    const bool wasOpen = bankOpen_;
    bankOpen_ = false;
    if (wasOpen && bankView_) bankView_->CloseBank();
}

void VillageCore::cmdCancel_Click() { Close_Bank(); }

void VillageCore::txtBank_LostFocus() {
    bool ok = false;
    BankText.trimmed().toDouble(&ok);
    if (!BankText.isEmpty() && !ok) {
        Refuse(QStringLiteral("Please enter a number amount."), box::Icon::Information);
        if (bankView_) bankView_->FocusAmount();
    }
}

void VillageCore::cmdOK_Click() {
    // After the adventure (a hardcore death leaves a blank character) there
    // is no bank to act on.
    if (!core_ || !core_->Loaded() || core_->HardcoreDeath != 0) {
        // A hardcore character that has died is gone from the data file; a
        // transfer would store it again.
        Close_Bank();
        return;
    }
    if (BankText.isEmpty()) {
        Refuse(QStringLiteral("Please enter an amount."), box::Icon::Information);
        return;
    }
    const double value = mdlPublic::LeadingValue(BankText);
    if (value < 0) {
        Refuse(QStringLiteral("Please enter a positive amount."), box::Icon::Information);
        return;
    }
    const double a = num::RoundHalfEven(value);
    const auto p = town::Player();
    // An amount beyond 32 bits is larger than either balance: the same
    // refusal as any other too-large amount.
    Int32 change = 0;
    if (!TransType) {
        if (a > p->BankGold()) {
            Refuse(QStringLiteral("The amount you entered exceeds the amount in your bank account.  Please enter an "
                                  "amount less than the amount in the bank."),
                   box::Icon::Exclamation);
            return;
        }
        change = -static_cast<Int32>(a);
    } else {
        if (a > p->Gold()) {
            Refuse(QStringLiteral("The amount you entered exceeds the amount of gold you have.  Please enter an amount "
                                  "less than that amount."),
                   box::Icon::Exclamation);
            return;
        }
        change = static_cast<Int32>(a);
    }
    // A withdrawal the purse cannot hold is refused before anything moves.
    const rules::Purses after = rules::IntoBank(purse::Plus(p->Gold(), -change), p->BankGold(), change);
    // Stored, or not moved at all: a save the file refused (its box said
    // why) leaves both purses as they were.
    OwnedAction move(p);
    p->SetBankGold(after.bank);
    p->SetGold(after.gold);
    if (!move.Save()) return;
    ControlModel& c = core_->Controls();
    c.SetText(QStringLiteral("txtGold"), QString::number(p->Gold()));
    c.SetText(QStringLiteral("txtBankGold"), QString::number(p->BankGold()));
    Close_Bank();
}
