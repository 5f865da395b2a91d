#pragma once
// Process-wide state: the runtime's scenes, the service registry, clocks, input, caches, pools and
// every other singleton of the engine, the sdk and the game. Each owner registers here how its state
// returns to what a freshly started process has, and ProcessState::ResetAll() runs every registered
// reset. Tests start from a fresh process with that one call; nothing else resets state piecemeal.
//
// A module registers once, at static initialisation, in the .cpp file that defines (or whose
// functions own) the state:
//
//     [[maybe_unused]] const bool kReset = engine::ProcessState::Register("tweens", [] { Tween::Clear(); });
//
// Unlike type registration, this is safe in static libraries: a file the linker leaves out holds
// state that the program cannot have touched, so there is nothing of it to reset.
//
// Order: the runtime's scenes go first (ResetStage::Scenes), so every OnDestroy still finds the
// module state it may touch; then every other reset, in registration order, none depending on
// another. Not reset: the type registry and the other tables of code (filled once at start), the
// shared random generator (seeded by whoever needs a sequence), the log file, and ECS worlds, which
// belong to whoever made them.
#include <vector>

namespace engine {

enum class ResetStage { Scenes, State };

namespace ProcessState {

using Reset = void (*)();

// Adds a reset; `name` says whose state it is (for tests and the log). Returns true, so that the call
// can initialise a namespace-scope constant.
bool Register(const char* name, Reset reset, ResetStage stage = ResetStage::State);

// Every registered reset, scenes first. Main thread only; not from inside a frame.
void ResetAll();

// The registered names in the order ResetAll runs them.
std::vector<const char*> Names();

}  // namespace ProcessState
}  // namespace engine
