#pragma once
// The village of room 1: the three places (shop with apothecary and bank,
// temple, pub), the paying rule they share, the shop's stock, the pub's
// drinks, the temple's training and donations, and the bank's buttons.
// QtCore only: the window is reached through the adventure core and its
// control model; the bank's dialog is a view of its own (town/frmbank.h).
#include "model/contentrows.h"
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <functional>
#include <iterator>
#include <memory>

class AdventureCore;
class clsItem;
class clsPlayer;

namespace village {

constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Green = 0xFF00;

// The paying rule of every place: a cost may be paid while it is at most
// gold carried plus gold in the bank; the purse pays when it covers the
// cost, else the purse is emptied and the bank pays the rest. Each result
// is a whole number (half to even); an overflow changes nothing.
bool Can_Pay(const clsPlayer& p, double cost);
void Pay(clsPlayer& p, double cost);

// The temple's skills, in their one order.
enum Skill : Int16 { Dodge = 0, Parry = 1, CriticalStrike = 2, IronSkin = 3, IronBreaker = 4 };
struct SkillRule {
    Int16 cap;
    double base;
};
SkillRule Skill_Rule(Int16 race, Int16 skill);
// The guild experience the next point costs (base x points x 1.5); a
// negative value when the skill is at its cap.
double Skill_Cost(Int16 race, Int16 skill, double points);
// The guild experience and gold the next level of a mantra's maximum costs;
// `maxed` when it cannot be trained further.
struct MantraCost {
    bool maxed = false;
    double guild = 0;
    double gold = 0;
};
MantraCost Mantra_Cost(Int16 index, Int16 maximum);

// The donation tier of a total.
Int16 Donation_Tier(Int32 total);

// The pub's drinks: name and listed price; the strength of row i is 1 for
// the first row, else 5 x i.
struct Drink {
    const char* name;
    Int32 listed;
};
constexpr int DrinkCount = 21;
const Drink& Drink_At(int row);
Int16 Drink_Strength(int row);

// The apothecary's potions by option button: the rows of its table
// (model/contentrows.h).
using Potion = contentrows::Potion;
constexpr int PotionCount = static_cast<int>(std::size(contentrows::kPotions));
const Potion& Potion_At(int option);

}  // namespace village

// What the bank's dialog shows and how it answers; the dialog window
// implements it (the rules never touch a widget).
class IBankView {
public:
    virtual ~IBankView() = default;
    // Shows the dialog with its question and amount (modeless).
    virtual void ShowBank(const QString& question, const QString& amount) = 0;
    virtual void CloseBank() = 0;
    virtual void FocusAmount() {}
};

class VillageCore {
public:
    void SetCore(AdventureCore* core) { core_ = core; }
    AdventureCore* Core() const { return core_; }

    // ---- places
    void Set_Location_Mode(Int16 LocationCode);
    void cmdShop_Click();
    void cmdTemple_Click();
    void cmdPub_Click();

    // ---- shop and apothecary
    void Fill_Shop_Stock();
    void cmdBuy_Click();
    void cmdSell_Click();
    void cmdBuyPotion_Click();
    void lstShop_MouseMove(Int16 row);

    // ---- pub
    void Fill_Pub_Menu();
    void cmbBuyDrink_Click();
    void lstPub_MouseMove(Int16 row);

    // ---- temple: training and donations
    void Show_Skill_Costs();
    void Show_Mantra_Costs();
    void cmdSkillTrain_Click();
    void cmdMantraTrain_Click();
    // Digits and backspace pass (the key is returned), anything else is
    // dropped (0).
    static Int16 txtDonate_KeyPress(Int16 KeyAscii);
    void cmdDonate_Click();
    // The learnable-spell list of the temple's spell page (the magic's).
    std::function<void()> Fill_Learnable_Spells;

    // ---- bank
    void Enable_Bank_Buttons(bool on);
    void cmdDeposit_Click();
    void cmdWithdraw_Click();
    // The dialog's state and handlers (frmBank).
    bool TransType = true;  // true deposit, false withdraw
    QString BankText;       // what txtBank holds
    bool BankOpen() const { return bankOpen_; }
    void SetBankView(IBankView* view) { bankView_ = view; }
    void cmdOK_Click();
    void cmdCancel_Click();
    void txtBank_LostFocus();
    // Closes the dialog if it is open (leaving the village, the unload).
    void Close_Bank();
    // The dialog went away by itself (its window closed with the adventure's).
    void Bank_Closed() { bankOpen_ = false; }

private:
    void Print(const QString& text, Int32 color = village::White);
    AdventureCore& C();
    // Enter or leave one place by the shared rule.
    void Place_Click(int place);
    void Show_Gold();
    // A list's tool tip: the full text of the line under the pointer.
    void Row_Tip(const QString& list, Int16 row);
    void Open_Bank(bool deposit);
    // A purchase of the shop or the apothecary: false (after the refusal
    // line) when the price cannot be paid or the item not carried.
    bool Hand_Over(const std::shared_ptr<clsItem>& item, double price);
    // The option of a group that is on, -1 when none.
    int Chosen_Option(const QString& base, int count) const;

    AdventureCore* core_ = nullptr;
    IBankView* bankView_ = nullptr;
    bool bankOpen_ = false;
};

// The one village of the running game.
VillageCore& Village();

BM_PROGRAM_STATE_RESET(6, "village", ResetVillageState)

// Installs the village's hooks and handlers into the adventure.
void InstallVillageServices(AdventureCore& core);
