#pragma once
// The three clocks game code reads: scaled frame time, its smoothed form, and real time since start.
// The runtime advances them once per frame; tests set them through Advance.
namespace engine {

class Time {
public:
    static float Delta() { return _delta; }
    static float UnscaledDelta() { return _unscaledDelta; }
    static float SmoothDelta() { return _smoothDelta; }
    static float FixedDelta() { return 0.02f; }
    static double GameTime() { return _gameTime; }
    static double RealSinceStartup() { return _realSinceStartup; }
    static long FrameCount() { return _frameCount; }
    static inline float Scale = 1.0f;
    // While set, frames advance no game time (Delta and UnscaledDelta are 0); real time still runs.
    // The renderer sets it while the window is minimised or in the background.
    static inline bool Paused = false;

    // One frame of real duration `realDelta`: scaled by Scale, capped so that a stall (a breakpoint,
    // a slow load) does not teleport everything.
    static void Advance(float realDelta);
    static void Reset();

private:
    static inline float _delta = 0, _unscaledDelta = 0, _smoothDelta = 0;
    static inline double _gameTime = 0, _realSinceStartup = 0;
    static inline long _frameCount = 0;
};

}  // namespace engine
