// How the window is sized and paced, checked on given numbers and given times: the size a window
// opens at on a display, and how long the frame pacer holds each frame.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/render/frame_pacer.h"
#include "engine/render/window_fit.h"

using namespace engine;

TEST(WindowFit, TheLargestPortraitWindowThatFitsTheUsableArea) {
    struct Case {
        const char* Name;
        glm::ivec2 Usable;
        WindowFrame Frame;
        glm::ivec2 Expect;
    };
    const glm::ivec2 portrait(540, 960);
    const Case cases[] = {
        // The laptop that hid the settings button: 768 high less a 40 pixel panel and a title bar.
        {"1366x768 laptop", {1366, 728}, {37, 0, 0, 0}, {388, 691}},
        {"full HD desktop", {1920, 1040}, {30, 1, 1, 1}, {567, 1009}},
        {"no frame at all", {1024, 768}, {}, {432, 768}},
        {"a 4K display", {3840, 2112}, {40, 0, 0, 0}, {1165, 2072}},
        // On a display narrower than the game's shape the width limits instead.
        {"narrow portrait display", {600, 1920}, {30, 2, 2, 2}, {596, 1059}},
        {"frame larger than the display", {100, 20}, {40, 0, 0, 0}, {1, 1}},
        {"no usable area known", {0, 0}, {}, {540, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const glm::ivec2 size = LargestWindowFitting(c.Usable, c.Frame, portrait, portrait);
        EXPECT_EQ(size, c.Expect);
        if (c.Usable.x <= 0) continue;
        // Never taller or wider than the room, and as tall as the shape allows.
        EXPECT_LE(size.y + c.Frame.Top + c.Frame.Bottom, std::max(c.Usable.y, c.Frame.Top + c.Frame.Bottom + 1));
        EXPECT_LE(size.x + c.Frame.Left + c.Frame.Right, std::max(c.Usable.x, c.Frame.Left + c.Frame.Right + 1));
    }
}

namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

// Presents `count` frames, each `work` after the pacer let the last one go, and returns the times
// the frames were presented at.
std::vector<Clock::time_point> PresentFrames(FramePacer& pacer, int count, Clock::duration work) {
    std::vector<Clock::time_point> presented;
    Clock::time_point now{};
    for (int i = 0; i < count; ++i) {
        now += work;
        presented.push_back(now);
        if (const auto until = pacer.Presented(now)) now = *until;
    }
    return presented;
}

double FramesPerSecond(const std::vector<Clock::time_point>& t, size_t from) {
    return static_cast<double>(t.size() - 1 - from) / std::chrono::duration<double>(t.back() - t[from]).count();
}

}  // namespace

TEST(FramePacer, CapsFramesThatVsyncDoesNotPace) {
    struct Case {
        const char* Name;
        int MaxFps;
        bool Vsync;
        Clock::duration Work;
        double ExpectFps;  // after the first second
    };
    const Case cases[] = {
        {"vsync off: capped at 60", 60, false, milliseconds(2), 60},
        {"vsync off, another cap", 30, false, milliseconds(2), 30},
        {"vsync off, no cap", 0, false, milliseconds(2), 500},
        {"frames slower than the cap are not held", 60, false, milliseconds(25), 40},
        // Granted but returning at once, as an offscreen display does: found out, then capped.
        {"vsync granted but not waiting", 60, true, milliseconds(2), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FramePacer pacer(c.MaxFps, c.Vsync, 60);
        const auto t = PresentFrames(pacer, 300, c.Work);
        EXPECT_NEAR(FramesPerSecond(t, 100), c.ExpectFps, c.ExpectFps * 0.01);
    }
}

TEST(FramePacer, LeavesFramesThatVsyncPacesAlone) {
    // Presents that wait for a 60 Hz display come a period apart, a little early or late.
    FramePacer pacer(60, true, 60);
    Clock::time_point now{};
    for (int i = 0; i < 600; ++i) {
        now += std::chrono::microseconds(16667 + (i % 2 ? 900 : -900));
        EXPECT_FALSE(pacer.Presented(now).has_value()) << "frame " << i;
    }
    EXPECT_FALSE(pacer.Capping());
    // A faster display paced by vsync is not mistaken for an unpaced one either.
    FramePacer fast(60, true, 144);
    const auto t = PresentFrames(fast, 300, std::chrono::microseconds(6944));
    EXPECT_FALSE(fast.Capping());
    EXPECT_NEAR(FramesPerSecond(t, 0), 144, 1);
}

TEST(FramePacer, ALongFrameDoesNotMakeTheNextOnesRush) {
    FramePacer pacer(60, false, 60);
    Clock::time_point now{};
    std::vector<Clock::duration> gaps;
    Clock::time_point last{};
    for (int i = 0; i < 40; ++i) {
        now += i == 20 ? milliseconds(200) : milliseconds(2);  // a stall, as a level load makes
        if (i > 0) gaps.push_back(now - last);
        last = now;
        if (const auto until = pacer.Presented(now)) now = *until;
    }
    // After the stall the frames go on a period apart, not all at once to catch up.
    for (size_t i = 21; i < gaps.size(); ++i) EXPECT_GE(gaps[i], milliseconds(16)) << "gap " << i;
}
