#pragma once
// The names under which the adventure's control events find their
// handlers: a control's base name and its event, as the window fires them
// ("cmdEquip_Click", "lstShop_MouseMove"). A handler is registered and fired
// under one of these constants; any other name is an error (UnknownHandler),
// so that a mistyped name cannot pass as a handler that never runs.
#include <QLatin1String>
#include <QString>
#include <stdexcept>

// Every handler name, by the part of the game that installs it.
#define BM_HANDLER_NAMES(X)                                                                                    \
    /* the adventure's own controls and its clock */                                                          \
    X(cmdExits_Click) X(cmdLook_Click) X(cmdGetGold_Click) X(cmdGetItem_Click) X(cmdGetAll_Click)              \
    X(cmbMonsters_Click) X(cmdAttack_Click) X(cmdTalk_Click) X(cmdClose_Click) X(Timer_Timer)                  \
    /* the adventure window: options, the tray menu, the flight threshold */                                  \
    X(cmdOptions_Click) X(mPopRestore_Click) X(mPopExit_Click) X(txtWimpy_LostFocus)                           \
    /* the town: inventory */                                                                                  \
    X(cmbInvFilter_Click) X(lstInv_Click) X(lstInv_DblClick) X(cmdEquip_Click) X(cmdDrop_Click)                \
    X(cmdGive_Click) X(cmdUse_Click) X(lstUseable_DblClick) X(lstUseable_MouseMove)                            \
    /* the town: spells and mantras */                                                                         \
    X(cmbSpell_Click) X(cmdSpell_Click) X(cmdMantra_Click) X(cmdMantraDown_Click) X(cmdMantraUP_Click)         \
    X(timSpell_Timer) X(lstSpellTrain_Click) X(cmdLearnSpell_Click)                                            \
    /* the town: the village's places */                                                                       \
    X(cmdShop_Click) X(cmdTemple_Click) X(cmdPub_Click) X(cmdBuy_Click) X(cmdSell_Click)                       \
    X(cmdBuyPotion_Click) X(cmbBuyDrink_Click) X(cmdSkillTrain_Click) X(cmdMantraTrain_Click)                  \
    X(cmdDonate_Click) X(cmdDeposit_Click) X(cmdWithdraw_Click) X(lstShop_MouseMove) X(lstPub_MouseMove)

namespace handler {

#define BM_HANDLER_NAME(name) inline constexpr QLatin1String name{#name};
BM_HANDLER_NAMES(BM_HANDLER_NAME)
#undef BM_HANDLER_NAME

// True when `key` is one of the names above.
bool Known(const QString& key);

}  // namespace handler

// A handler registered or fired under a name that is none of handler's.
class UnknownHandler : public std::logic_error {
public:
    explicit UnknownHandler(const QString& key)
        : std::logic_error("no handler is named " + key.toStdString()), key_(key) {}
    const QString& Key() const { return key_; }

private:
    QString key_;
};
