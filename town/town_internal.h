#pragma once
// What the town's rules share among their sources: the data store and the
// current character, either of which missing is "object not set".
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

}  // namespace town
