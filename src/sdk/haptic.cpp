/*
 * Counts pulse requests and passes them to one shared manager, made on first need.
 */
#include "sdk/haptic.h"

#include "engine/core/process_state.h"

namespace sdk {

void Haptic::Init() {
    if (!mHapticFeedbackManager) mHapticFeedbackManager = _maker ? _maker() : HapticFeedbackManager::Create();
}

bool Haptic::Do() {
    ++_pulses;
    Init();
    // With a null manager this answers false, and the next pulse calls the maker again.
    return mHapticFeedbackManager && mHapticFeedbackManager->Execute();
}

int Haptic::PulseCount() { return _pulses; }

void Haptic::SetManagerMaker(ManagerMaker maker) {
    _maker = maker;
    // Init keeps an existing manager, so without this the new maker would go unused.
    mHapticFeedbackManager.reset();
}

void Haptic::Reset() {
    mHapticFeedbackManager.reset();
    _maker = nullptr;
    _pulses = 0;
}

const bool Haptic::_resetRegistered = engine::ProcessState::Register("haptic", &Haptic::Reset);

}  // namespace sdk
