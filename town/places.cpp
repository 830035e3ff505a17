// The three places of the village and the window's switch between them.
#include "adventure/adventurecore.h"
#include "adventure/services.h"
#include "model/bmerror.h"
#include "model/globals.h"
#include "model/player.h"
#include "model/room.h"
#include "town/town_internal.h"
#include "town/village.h"

#include <array>

namespace {

// One row per village place. code is the Location value, the char fields are control names,
// captions and messages, and roomFirst decides whether Show_Room comes before the leave line.
struct Place {
    Int16 code;
    const char* button;
    const char* enter;
    const char* leave;
    const char* label;
    const char* hell;
    const char* cannotEnter;
    const char* leaveLine;
    bool roomFirst;  // the room view before the leave line
    const char* cannotLeave;
    const char* frame;
};

// Place_Click indexes these rows by position 0 to 2. Set_Location_Mode matches them by code (1, 2,
// 4).
const std::array<Place, 3> kPlaces{{
    {1, "cmdShop", "Enter Shop", "Leave Shop", "Shop", "There is no shop in Hell.",
     "You cannot enter the shop from your current location.", "You leave the Shop.", false,
     "You cannot leave the shop from your current location.", "frmShop"},
    {2, "cmdTemple", "Enter Temple", "Leave Temple", "Temple", "No divine presence can help you here.",
     "You cannot enter the temple from your current location.", "You leave the Temple.", false,
     "You cannot leave the temple from your current location.", "frTemple"},
    {4, "cmdPub", "Enter Pub", "Leave Pub", "Pub", "Drinks are not served in Hell.",
     "You cannot enter the Pub from your current location.", "You leave the Pub.", true,
     "You cannot leave the pub from your current location.", "frPub"},
}};

// Indexed by location code. Slots 0 and 3 are null because Set_Location_Mode returns for those
// codes before it reads this table.
const char* const kEntryLines[5] = {
    nullptr,
    "You have entered the Shop.",
    "You have entered the Temple. Soothing sound of chanting monks and the smell in incense makes this the perfect "
    "resting area.",
    nullptr,
    "You have entered the Mortgren Mystical Tavern. Mortgren is an excellet alchemist and mixes his healing potions "
    "with tastier beverages to make.",
};

// The room actions each mode switches.
const char* const kActions[] = {"cmdAttack", "cmdTalk", "cmdGetGold", "cmdGetItem"};
// The room frames are shown outside and hidden inside a place. Only the place's own frame is shown
// then.
const char* const kRoomFrames[] = {"frRoomItems", "frMonster"};

QString L(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// A single function-local instance shared by every handler that InstallVillageServices installs.
VillageCore& Village() {
    static VillageCore v;
    return v;
}

// The bank is closed before the whole core is replaced with a default-constructed one.
void ResetVillageState() {
    Village().Close_Bank();
    Village() = VillageCore{};
}

AdventureCore& VillageCore::C() {
    if (!core_) throw BMError::ObjectVariableNotSet();
    return *core_;
}

void VillageCore::Print(const QString& text, Int32 color) { C().Display(text, color); }

void VillageCore::Show_Gold() {
    C().Controls().SetText(QStringLiteral("txtGold"), QString::number(town::Player()->Gold()));
}

// Code 0 restores the outside view. Code 3 only disables the place buttons, the temple frame and
// the bank. Codes 1, 2 and 4 enter their place. Any other code changes nothing.
void VillageCore::Set_Location_Mode(Int16 LocationCode) {
    ControlModel& c = C().Controls();
    const auto enable = [&c](const char* n, bool on) { c.SetEnabled(L(n), on); };
    const auto show = [&c](const char* n, bool on) { c.SetVisible(L(n), on); };
    const auto actions = [&](bool on) {
        for (const char* a : kActions) enable(a, on);
    };

    if (LocationCode == 0) {
        for (const Place& p : kPlaces) c.SetCaption(L(p.button), L(p.enter));
        c.SetCaption(QStringLiteral("lblLocation"), QStringLiteral("Outside"));
        // When CurrentDungeon is 10, the village line is not printed.
        if (CurrentDungeon != 10) Print(QStringLiteral("You see the VILLAGE from here."));
        for (const Place& p : kPlaces) enable(p.button, true);
        enable("cmdClose", true);
        actions(true);
        for (const char* f : kRoomFrames) show(f, true);
        for (const Place& p : kPlaces) show(p.frame, false);
        Enable_Bank_Buttons(true);
        return;
    }
    if (LocationCode == 3) {
        enable("cmdClose", true);
        actions(true);
        for (const Place& p : kPlaces) enable(p.button, false);
        show("frTemple", false);
        Enable_Bank_Buttons(false);
        return;
    }
    const Place* place = nullptr;
    for (const Place& p : kPlaces)
        if (p.code == LocationCode) place = &p;
    if (!place) return;

    Print(L(kEntryLines[LocationCode]));
    if (LocationCode == 2) {
        Show_Mantra_Costs();
        Show_Skill_Costs();
        // Fill_Learnable_Spells is a callable that may be empty. It is called only when it is set.
        if (Fill_Learnable_Spells) Fill_Learnable_Spells();
    }
    c.SetCaption(L(place->button), L(place->leave));
    c.SetCaption(QStringLiteral("lblLocation"), L(place->label));
    // Only the current place's button stays enabled, now captioned to leave, so it is the way out.
    for (const Place& p : kPlaces) enable(p.button, &p == place);
    enable("cmdClose", true);
    actions(false);
    for (const char* f : kRoomFrames) show(f, false);
    for (const Place& p : kPlaces) show(p.frame, &p == place);
    if (LocationCode == 1) {
        Fill_Shop_Stock();
        show("cmdSell", true);
    }
}

void VillageCore::Place_Click(int index) {
    const Place& place = kPlaces[static_cast<std::size_t>(index)];
    if (CurrentDungeon == LastDungeon) {
        Print(L(place.hell));
        return;
    }
    AdventureCore& core = C();
    // The button's caption decides the action: the enter caption means enter, and any other
    // caption means leave.
    if (core.Controls().Caption(L(place.button)) == L(place.enter)) {
        const auto room = town::Player()->Room();
        // Entering works only from room number 1. Location is set before the mode is switched.
        if (room && room->RoomNum() == 1) {
            Location = place.code;
            Set_Location_Mode(place.code);
        } else {
            Print(L(place.cannotEnter));
        }
        return;
    }
    // Leaving is refused when Location holds a different place.
    if (Location != place.code) {
        Print(L(place.cannotLeave));
        return;
    }
    // The shop's sell button is hidden only on leaving the shop. Set_Location_Mode showed it on
    // entering.
    if (place.code == 1) core.Controls().SetVisible(QStringLiteral("cmdSell"), false);
    Location = 0;
    if (place.roomFirst) {
        core.Show_Room();
        Print(L(place.leaveLine));
    } else {
        Print(L(place.leaveLine));
        core.Show_Room();
    }
}

void VillageCore::cmdShop_Click() { Place_Click(0); }
void VillageCore::cmdTemple_Click() { Place_Click(1); }
void VillageCore::cmdPub_Click() { Place_Click(2); }

// Returns the first option whose control value is nonzero, or -1 when none is set or no core is
// attached.
int VillageCore::Chosen_Option(const QString& base, int count) const {
    if (!core_) return -1;
    for (int i = 0; i < count; ++i)
        if (core_->Controls().Value(Ctl(base, i)) != 0) return i;
    return -1;
}

// The core is attached first, so the service lambdas and the click handlers find it through
// Village().
void InstallVillageServices(AdventureCore& core) {
    VillageCore& v = Village();
    v.SetCore(&core);
    AdventureServices& s = Services();
    s.Set_Location_Mode = [](Int16 code) { Village().Set_Location_Mode(code); };
    s.Fill_Shop_Stock = [] { Village().Fill_Shop_Stock(); };
    s.Fill_Pub_Menu = [] { Village().Fill_Pub_Menu(); };

    town::Handle(handler::cmdShop_Click, &Village, &VillageCore::cmdShop_Click);
    town::Handle(handler::cmdTemple_Click, &Village, &VillageCore::cmdTemple_Click);
    town::Handle(handler::cmdPub_Click, &Village, &VillageCore::cmdPub_Click);
    town::Handle(handler::cmdBuy_Click, &Village, &VillageCore::cmdBuy_Click);
    town::Handle(handler::cmdSell_Click, &Village, &VillageCore::cmdSell_Click);
    town::Handle(handler::cmdBuyPotion_Click, &Village, &VillageCore::cmdBuyPotion_Click);
    town::Handle(handler::cmbBuyDrink_Click, &Village, &VillageCore::cmbBuyDrink_Click);
    town::Handle(handler::cmdSkillTrain_Click, &Village, &VillageCore::cmdSkillTrain_Click);
    town::Handle(handler::cmdMantraTrain_Click, &Village, &VillageCore::cmdMantraTrain_Click);
    town::Handle(handler::cmdDonate_Click, &Village, &VillageCore::cmdDonate_Click);
    town::Handle(handler::cmdDeposit_Click, &Village, &VillageCore::cmdDeposit_Click);
    town::Handle(handler::cmdWithdraw_Click, &Village, &VillageCore::cmdWithdraw_Click);
    town::Handle(handler::lstShop_MouseMove, &Village, &VillageCore::lstShop_MouseMove);
    town::Handle(handler::lstPub_MouseMove, &Village, &VillageCore::lstPub_MouseMove);
}
