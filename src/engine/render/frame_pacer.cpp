#include "engine/render/frame_pacer.h"

#include <thread>

#include "engine/core/log.h"

namespace engine {

namespace {
// Presents this many times in a row clearly under a refresh period apart: vsync is not pacing them
// (paced presents come a period apart, give or take a little jitter).
constexpr int kFastFramesForUnpaced = 30;
constexpr double kFastShareOfRefresh = 0.8;
}  // namespace

FramePacer::FramePacer(int maxFps, bool vsyncGranted, int refreshHz) {
    using std::chrono::duration_cast;
    using Seconds = std::chrono::duration<double>;
    if (maxFps > 0) _period = duration_cast<Clock::duration>(Seconds(1.0 / maxFps));
    _fastInterval = duration_cast<Clock::duration>(Seconds(kFastShareOfRefresh / (refreshHz > 0 ? refreshHz : 60)));
    _capping = _period > Clock::duration::zero() && !vsyncGranted;
}

std::optional<FramePacer::Clock::time_point> FramePacer::Presented(Clock::time_point now) {
    if (_period == Clock::duration::zero()) return std::nullopt;
    if (!_capping) {
        if (_started && now - _last < _fastInterval) {
            if (++_fastInARow >= kFastFramesForUnpaced) {
                _capping = true;
                Log::Info("vsync does not pace the frames here; capping at {:.0f} frames a second",
                          1.0 / std::chrono::duration<double>(_period).count());
            }
        } else {
            _fastInARow = 0;
        }
        _started = true;
        _last = now;
        if (!_capping) return std::nullopt;
        _next = now;
    }
    // Deadlines a period apart, so sleeping a little late one frame is made up the next; after a
    // long frame the chain starts again from now rather than rushing to catch up.
    _next += _period;
    if (_next < now) _next = now;
    _last = now;
    if (_next == now) return std::nullopt;
    return _next;
}

void FramePacer::PresentedNow() {
    if (const auto until = Presented(Clock::now())) std::this_thread::sleep_until(*until);
}

}  // namespace engine
