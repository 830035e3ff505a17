#include "adventure/displayoptions.h"

#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "model/globals.h"
#include "model/player.h"

#include <array>
#include <stdexcept>

namespace displayoptions {

Int32& Color_Slot(int i) {
    static const std::array<Int32*, kColorCount> kSlots = {&Color_PlayerHit, &Color_MonsterHit, &Color_MonsterDrop,
                                                          &Color_PlayerDie, &Color_GetItem,    &Color_MonsterDeath,
                                                          &Color_SpellCast, &Color_Mantra};
    if (i < 0 || i >= kColorCount) throw std::out_of_range("colour row");
    return *kSlots[static_cast<size_t>(i)];
}

void Default_Colors() {
    // One routine holds the defaults; keep what it would reset besides the
    // colours.
    const QString font = DisplayFont;
    const Int16 playerMiss = Filter_PlayerMiss, monsterMiss = Filter_MonsterMiss;
    Set_Default_Display();
    DisplayFont = font;
    Filter_PlayerMiss = playerMiss;
    Filter_MonsterMiss = monsterMiss;
}

void Save_Interface_Settings() {
    const auto& player = CurrentPlayer();
    if (!GameDB || !player) return;
    // No character (the dialog closed after the adventure ended and the
    // menu let the character go), or one whose hardcore death has taken its
    // row: a settings row would belong to nobody.
    if (player->PlayerNum() <= 0 || Adventure().HardcoreDeath != 0) return;
    GameDB->Player_Interface_Settings_Save(player->PlayerNum(), Color_PlayerHit, Color_MonsterHit,
                                           Color_MonsterDrop, Color_PlayerDie, Color_GetItem, Color_MonsterDeath,
                                           Color_SpellCast, Color_Mantra, Filter_PlayerMiss != 0,
                                           Filter_MonsterMiss != 0);
}

}  // namespace displayoptions
