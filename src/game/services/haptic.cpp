/*
 * Counts each requested pulse, reports that none was performed, and zeroes the count through a
 * registered process-state reset.
 */
#include "game/services/haptic.h"

#include "engine/core/process_state.h"

namespace game {
namespace {
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("haptic", [] { Haptic::ResetCount(); });
}  // namespace

bool Haptic::Do() {
    ++_pulses;
    return false;
}

}  // namespace game
