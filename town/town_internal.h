#pragma once
// What the town's rules share among their sources: the data store and the
// current character, either of which missing is "object not set", and the
// rebuilding of a list that a pane describes, and the installing of a
// control's handler.
#include "adventure/controlmodel.h"
#include "adventure/services.h"
#include "datastore/bmdb.h"
#include "model/bmerror.h"
#include "model/player.h"

#include <memory>

namespace town {

inline clsBMDB& Db() {
    if (!GameDB) throw BMError::ObjectVariableNotSet();
    return *GameDB;
}

inline std::shared_ptr<clsPlayer> Player() {
    const std::shared_ptr<clsPlayer>& p = CurrentPlayer();
    if (!p) throw BMError::ObjectVariableNotSet();
    return p;
}

// Empties a list that is about to be filled again together with the pane
// that describes its chosen line: the rebuilt list has no line chosen, and
// the pane would still describe what was chosen before (a spell just
// learnt, an item just sold or bought).
inline void ClearListAndPane(ControlModel& c, const QString& list, const QString& pane) {
    c.Clear(list);
    c.SetText(pane, QString());
}

// Makes `run` of the core that `core` gives, as it is when the event comes,
// the handler of `key`; the control's index goes to a member that takes one.
template <typename Core>
void Handle(QLatin1String key, Core& (*core)(), void (Core::*run)()) {
    Services().Handlers[key] = [core, run](Int16) { (core().*run)(); };
}
template <typename Core>
void Handle(QLatin1String key, Core& (*core)(), void (Core::*run)(Int16)) {
    Services().Handlers[key] = [core, run](Int16 Index) { (core().*run)(Index); };
}

}  // namespace town
