#pragma once
// Main-thread work at the next turn, and one-shot timers on the game clock.
//
// A turn is one pass of the rx module in a frame (LateFrame, step 4, after routines). A turn runs the
// work posted before it began, then the timers started before it began whose time has come. Anything
// posted or started during a turn, even with a zero delay, waits for the next turn: posted work never
// runs inside the call that posts it, so a handler posting from an outside callback never re-enters
// the code that called it, and a chain of zero-length waits advances one turn per link.
//
// Timers count game time (Time::GameTime, scaled, stops while the game is paused).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/rx/one_shot.h"

namespace engine {

class MainThreadDispatcher {
public:
    static void Post(std::function<void()> work);
    // One turn: posted work, then due timers (the rx module calls it each frame; tests call it).
    static void RunTurn();
    static size_t PendingCount();
    static void Clear();
};

struct TimerHandle {
    uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
};

class Timer {
public:
    static TimerHandle After(double seconds, std::function<void()> work);
    static void Cancel(TimerHandle handle);
    static bool IsPending(TimerHandle handle);
    // A one-shot result delivering Unit after `seconds` of game time; disposing of it cancels the timer.
    static OneShot<Unit> Once(double seconds);
    static void Clear();
};

// Turns the dispatcher and the timers once a frame.
class RxModule final : public RuntimeModule {
public:
    static RxModule& Instance();
    void LateFrame() override;
};

}  // namespace engine
