#pragma once
// One reset of program-wide state per layer. Each layer (model, data store,
// shell, map generation, adventure, town, story, online) names one function
// that puts its globals, singletons and installed hooks back as a fresh
// program has them; ResetAll runs them all, the upper layers first, so that
// an upper layer may still use the lower ones while it lets go of its state.
// The test main calls ResetAll after every test.
//
// A layer registers its reset with BM_PROGRAM_STATE_RESET in one of its
// headers (at namespace scope, outside any namespace), a header that every
// file holding the layer's state includes:
//
//     BM_PROGRAM_STATE_RESET(5, "adventure", ResetAdventureState)
//
// and defines `void ResetAdventureState()` in one of its .cpp files. The
// registration is an inline variable of that header, so it runs as soon as
// any file that includes the header is part of the program: a static
// library cannot drop it while it keeps any of the layer's state.
//
// A layer's windows may register a reset of their own at rank 9, above every
// layer's rules, so that no window is left over that refers to rules already
// put back (adventure/frmstart.h).
#include <vector>

namespace ProgramState {

using ResetFn = void (*)();

struct Layer {
    int rank;  // the layer's number: model 1, data store 2, shell 3, maps 4, ...
    const char* name;
    ResetFn reset;
};

// Adds a layer's reset; a second registration of the same function is
// ignored.
void AddReset(int rank, const char* name, ResetFn reset);
// The registered layers, highest rank first (the order ResetAll uses).
std::vector<Layer> Layers();
// Runs every registered reset, highest rank first.
void ResetAll();

struct Registrar {
    Registrar(int rank, const char* name, ResetFn reset) { AddReset(rank, name, reset); }
};

}  // namespace ProgramState

#define BM_PROGRAM_STATE_RESET(rank, name, fn) \
    void fn();                                 \
    inline const ::ProgramState::Registrar bm_program_state_reset_##fn{rank, name, &fn};

// The model's own program-wide state: the shared globals, the current
// character, the map, the random seed and the injected services.
BM_PROGRAM_STATE_RESET(1, "model", ResetModelState)
