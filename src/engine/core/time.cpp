#include "engine/core/time.h"

#include <algorithm>

#include "engine/core/process_state.h"

namespace engine {

void Time::Advance(float realDelta) {
    realDelta = std::max(0.0f, realDelta);
    _realSinceStartup += realDelta;
    _unscaledDelta = Paused ? 0.0f : std::min(realDelta, 0.25f);
    _delta = _unscaledDelta * std::max(0.0f, Scale);
    // Exponential smoothing of the scaled frame time; the first frame takes the value as it is.
    _smoothDelta = _frameCount == 0 ? _delta : _smoothDelta + (_delta - _smoothDelta) * 0.2f;
    _gameTime += _delta;
    ++_frameCount;
}

void Time::Reset() {
    _delta = _unscaledDelta = _smoothDelta = 0;
    _gameTime = _realSinceStartup = 0;
    _frameCount = 0;
    Scale = 1.0f;
    Paused = false;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("clocks", [] { Time::Reset(); });
}  // namespace

}  // namespace engine
