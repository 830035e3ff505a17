// The item effects and the monsters' special attacks that the clock's rounds
// call. They do nothing until the effects' own files replace this one.
#include "adventure/adventurecore.h"

void AdventureCore::Apply_Item_Effect(const std::shared_ptr<clsMonster>&, Int16, const QString&, Int16, Int16) {}
void AdventureCore::Monster_Special_Attack(const std::shared_ptr<clsMonster>&) {}
