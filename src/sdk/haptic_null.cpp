// Null back end of the haptic feedback: there is no vibration to ask for; a pulse is only counted,
// so that dumps and tests can see who asked for one.
#include "engine/core/process_state.h"
#include "sdk/haptic.h"

namespace sdk {
namespace {
int g_pulses = 0;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("haptic", [] { g_pulses = 0; });
}  // namespace

bool Haptic::Do() {
    ++g_pulses;
    return false;
}

int Haptic::PulseCount() { return g_pulses; }

}  // namespace sdk
