#include "model/programstate.h"

#include "model/clock.h"
#include "model/globals.h"
#include "model/mdlpublic.h"
#include "model/modalloops.h"
#include "model/msgbox.h"
#include "model/player.h"
#include "model/program.h"
#include "model/random.h"
#include "model/room.h"

#include <algorithm>

namespace ProgramState {
namespace {
// Made on first use: registrations run during static initialisation, in
// whatever order the files' initialisers happen to run.
std::vector<Layer>& Registry() {
    static std::vector<Layer> layers;
    return layers;
}
}  // namespace

void AddReset(int rank, const char* name, ResetFn reset) {
    auto& layers = Registry();
    if (std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.reset == reset; })) return;
    layers.push_back({rank, name, reset});
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.rank > b.rank; });
}

std::vector<Layer> Layers() { return Registry(); }

void ResetAll() {
    // A copy: a reset may pull in code that registers another layer.
    for (const Layer& l : Layers()) l.reset();
}

}  // namespace ProgramState

void ResetModelState() {
    // What was left waiting for the modal loops is done now, not in whatever
    // runs next.
    modal::ReleaseWaiting();
    ResetRandomSource();
    SetClock(nullptr);
    SetMessageBoxes(nullptr);
    SetEndProgramHandler({});

    DisplayFont = QStringLiteral("Arial");
    for (Int32* colour : {&Color_PlayerHit, &Color_MonsterHit, &Color_MonsterDrop, &Color_PlayerDie, &Color_GetItem,
                          &Color_MonsterDeath, &Color_SpellCast, &Color_Mantra})
        *colour = 0;
    Filter_PlayerMiss = 0;
    Filter_MonsterMiss = 0;
    CurrentDungeon = 0;
    Location = 0;
    RandomSeed = 0.0;

    MapRooms.clear();
    RoomCount = 0;
    CurrentPlayer() = std::make_shared<clsPlayer>();
}
