// The keyboard map's member, which the exit buttons call. It maps nothing
// until the keyboard map's own file replaces this one.
#include "adventure/adventurecore.h"

Int16 AdventureCore::Key_Press(Int16 KeyCode) { return KeyCode; }
