#pragma once
// The three clocks game code reads: scaled frame time, its smoothed form, and real time since start.
// The runtime advances them once per frame; tests set them through Advance.
//
// Steps: a frame whose scaled game time is longer than MaxStep is simulated as several equal steps,
// each a full pass of physics, behaviours, routines and tweens (Runtime::Frame), so that nothing
// moves further in one pass than the queries that guard it can see. Delta is then the time of one
// step; FrameCount still counts frames.
namespace engine {

class Time {
public:
    // The most game time one frame may cover: a stall (a breakpoint, a slow load, a phone in
    // trouble) plays on as this much rather than teleporting everything. Seconds.
    static constexpr float MaxFrameTime = 0.25f;
    // The most steps one frame is split into, so a tiny MaxStep cannot make a slow frame slower
    // without end; past it the steps grow longer than MaxStep.
    static constexpr int MaxStepsPerFrame = 16;

    static float Delta() { return _delta; }
    static float UnscaledDelta() { return _unscaledDelta; }
    static float SmoothDelta() { return _smoothDelta; }
    static float FixedDelta() { return 0.02f; }
    static double GameTime() { return _gameTime; }
    static double RealSinceStartup() { return _realSinceStartup; }
    static long FrameCount() { return _frameCount; }
    // Steps of the current frame (1 unless the frame was longer than MaxStep).
    static int StepsThisFrame() { return _steps; }
    static inline float Scale = 1.0f;
    // While set, frames advance no game time (Delta and UnscaledDelta are 0); real time still runs.
    // The renderer sets it while the window is minimised or in the background.
    static inline bool Paused = false;
    // The game's own pause (its pause screen), which outlasts the platform's: the app back in the
    // foreground clears Paused, but the run waits for the player. Either stops the game clock.
    static inline bool PausedByGame = false;
    // Whether PausedByGame was set when this frame began. What pauses or resumes in the middle of a
    // frame takes effect from the next, so a frame is played either whole or not at all.
    static bool HeldByGameThisFrame() { return _heldByGame; }
    // Longest step of scaled game time, in seconds; 0: every frame is one step. The game sets it
    // from how far its queries see and how fast things move.
    static inline float MaxStep = 0;

    // Starts a frame of real duration `realDelta`: real time and the frame count advance, the
    // frame's game time is scaled by Scale and capped at MaxFrameTime, and it is divided into
    // steps. Returns how many; call Step before each.
    static int BeginFrame(float realDelta);
    // The next step of this frame: Delta, SmoothDelta and GameTime advance by one step's share.
    static void Step();
    // One frame of one step: BeginFrame, then Step once for the whole frame (tests).
    static void Advance(float realDelta);
    static void Reset();

private:
    static int StartFrame(float realDelta, bool split);

    static inline float _delta = 0, _unscaledDelta = 0, _smoothDelta = 0;
    static inline float _frameUnscaled = 0;
    static inline int _steps = 1;
    static inline bool _stepped = false;
    static inline bool _heldByGame = false;
    static inline double _gameTime = 0, _realSinceStartup = 0;
    static inline long _frameCount = 0;
};

}  // namespace engine
