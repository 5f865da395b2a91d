#pragma once
// Keeps a window that vsync does not pace from running as fast as the CPU allows (a menu at two
// cores' worth of CPU, a phone's battery gone): after each presented frame, it says until when to
// wait so that frames come no faster than the cap.
//
// Vsync paces when it was granted and presents actually wait for the display; some drivers grant
// it and return at once (an offscreen or remote display). So with vsync on, the pacer watches the
// time between presents, and takes over once a run of frames has come in clearly under the display's
// refresh period. Once it has taken over it stays on. A cap of 0 never waits.
//
// Times are given, not read, so that the decisions can be checked without a clock.
#include <chrono>
#include <optional>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // `maxFps` 0: uncapped. `refreshHz` 0 or less: unknown (60 is assumed).
    FramePacer(int maxFps, bool vsyncGranted, int refreshHz);

    // A frame was presented at `now`; returns when the next frame may start, or nothing for at once.
    std::optional<Clock::time_point> Presented(Clock::time_point now);
    // Waits as Presented says (the real clock; a thread sleep).
    void PresentedNow();

    bool Capping() const { return _capping; }

private:
    Clock::duration _period{};        // zero: no cap
    Clock::duration _fastInterval{};  // presents closer than this are not paced by vsync
    bool _capping = false;
    Clock::time_point _last{}, _next{};
    bool _started = false;
    int _fastInARow = 0;
};

}  // namespace engine
