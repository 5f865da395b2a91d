#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/process_state.h"

namespace engine {

int Time::StartFrame(float realDelta, bool split) {
    realDelta = std::max(0.0f, realDelta);  // also turns NaN into 0
    _realSinceStartup += realDelta;
    ++_frameCount;
    _heldByGame = PausedByGame;
    _frameUnscaled = Paused || PausedByGame ? 0.0f : std::min(realDelta, MaxFrameTime);
    const float scaled = _frameUnscaled * std::max(0.0f, Scale);
    _steps = 1;
    if (split && MaxStep > 0 && scaled > MaxStep) {
        // A frame of exactly two steps' time is two steps, not three for a rounding error.
        const float needed = std::ceil(scaled / MaxStep - 1e-4f);
        _steps = std::clamp(static_cast<int>(needed), 1, MaxStepsPerFrame);
    }
    return _steps;
}

void Time::Step() {
    _unscaledDelta = _frameUnscaled / static_cast<float>(_steps);
    _delta = _unscaledDelta * std::max(0.0f, Scale);
    // Exponential smoothing of the scaled step time; the first step takes the value as it is.
    _smoothDelta = _stepped ? _smoothDelta + (_delta - _smoothDelta) * 0.2f : _delta;
    _stepped = true;
    _gameTime += _delta;
}

int Time::BeginFrame(float realDelta) { return StartFrame(realDelta, true); }

void Time::Advance(float realDelta) {
    StartFrame(realDelta, false);
    Step();
}

void Time::Reset() {
    _delta = _unscaledDelta = _smoothDelta = _frameUnscaled = 0;
    _steps = 1;
    _stepped = false;
    _gameTime = _realSinceStartup = 0;
    _frameCount = 0;
    Scale = 1.0f;
    Paused = false;
    PausedByGame = false;
    _heldByGame = false;
    MaxStep = 0;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("clocks", [] { Time::Reset(); });
}  // namespace

}  // namespace engine
