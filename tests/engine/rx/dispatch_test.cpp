/*
 * Pins down when queued work runs: posted callbacks and timers wait for a later dispatcher turn,
 * and timers are measured on the scaled game clock. The tests queue callbacks, drive them by hand
 * with RunTurn or Frame, and have the callbacks note in captured variables what ran and when. The
 * queue, the timers and the clock are reached through static calls and outlive a test, so the
 * fixture resets process state before and after each one.
 */
#include "engine/rx/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/time.h"

using namespace engine;

namespace {

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    // One frame of 0.1 s of game time and one rx turn.
    void Frame() {
        // The clock moves before the turn, so a 0.1 s timer is due in frame 1; with the two calls
        // swapped it would run in frame 2.
        Time::Advance(0.1f);
        MainThreadDispatcher::RunTurn();
    }
    std::vector<std::string> Log;
};

}  // namespace

TEST_F(DispatchTest, PostedWorkRunsAtTheNextTurnNeverInline) {
    MainThreadDispatcher::Post([&] {
        Log.push_back("a");
        // Posted during a turn: waits for the next one.
        MainThreadDispatcher::Post([&] { Log.push_back("c"); });
    });
    MainThreadDispatcher::Post([&] { Log.push_back("b"); });
    EXPECT_TRUE(Log.empty());
    MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Log, (std::vector<std::string>{"a", "b"}));
    MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Log, (std::vector<std::string>{"a", "b", "c"}));
    MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Log.size(), 3u);
}

TEST_F(DispatchTest, AnExceptionDoesNotLoseTheRestOfTheTurn) {
    MainThreadDispatcher::Post([] { throw std::runtime_error("bad"); });
    MainThreadDispatcher::Post([&] { Log.push_back("after"); });
    MainThreadDispatcher::RunTurn();
    EXPECT_EQ(Log, (std::vector<std::string>{"after"}));
}

TEST_F(DispatchTest, TimersRunAtTheFirstTurnAtOrAfterTheirTime) {
    struct Case {
        double Delay;
        int Turn;  // the frame (1-based) in which it must run
    };
    // Frames advance 0.1 s each; a zero or negative delay waits one turn, not zero.
    const Case cases[] = {{0.0, 1}, {-3.0, 1}, {0.1, 1}, {0.15, 2}, {0.3, 3}};
    // 0 stands for a timer that has not run, or that ran inline while frame was still 0; no case
    // expects it.
    std::vector<int> ranAt(std::size(cases), 0);
    int frame = 0;
    // The index is copied because the loop variable is gone when the timers fire; frame is shared,
    // so each callback reads the frame it runs in.
    for (size_t i = 0; i < std::size(cases); ++i) Timer::After(cases[i].Delay, [&, i] { ranAt[i] = frame; });
    for (frame = 1; frame <= 4; ++frame) Frame();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ranAt[i], cases[i].Turn) << "delay " << cases[i].Delay;
}

TEST_F(DispatchTest, ZeroLengthChainsAdvanceOneTurnPerLink) {
    int frame = 0;
    std::vector<int> links;
    Timer::After(0, [&] {
        links.push_back(frame);
        Timer::After(0, [&] {
            links.push_back(frame);
            MainThreadDispatcher::Post([&] { links.push_back(frame); });
        });
    });
    for (frame = 1; frame <= 4; ++frame) Frame();
    EXPECT_EQ(links, (std::vector<int>{1, 2, 3}));
}

TEST_F(DispatchTest, TimersFollowTheGameClock) {
    bool ran = false;
    Timer::After(0.2, [&] { ran = true; });
    Time::Scale = 0;  // paused: the timer must hold
    // At normal scale these ten frames would be 1 s, five times the delay.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(ran);
    Time::Scale = 1;
    Frame();
    Frame();
    EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, CancelledTimersAndDisposedDelaysNeverRun) {
    int runs = 0;
    TimerHandle h = Timer::After(0.1, [&] { ++runs; });
    EXPECT_TRUE(Timer::IsPending(h));
    Timer::Cancel(h);
    EXPECT_FALSE(Timer::IsPending(h));

    Subscription sub = Timer::Once(0.1).Subscribe([&](const Unit&) { ++runs; });
    sub.Dispose();
    Frame();
    Frame();
    EXPECT_EQ(runs, 0);

    std::vector<std::string> seen;
    // The clock already stands at 0.2, so this is due at 0.35: not at 0.3, but at 0.4. The
    // returned subscription is dropped at once, which does not cancel the delivery.
    Timer::Once(0.15).Subscribe([&](const Unit&) { seen.push_back("v"); }, nullptr, [&] { seen.push_back("c"); });
    Frame();
    EXPECT_TRUE(seen.empty());
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"v", "c"}));
}

TEST_F(DispatchTest, ClearingDropsPendingDelaysSafely) {
    // The timer's work owns the result's emitter, whose cleanup cancels the same timer.
    bool delivered = false;
    Timer::Once(1).Subscribe([&](const Unit&) { delivered = true; });
    MainThreadDispatcher::Clear();
    // Twelve frames make 1.2 s, past the 1 s delay, so a surviving timer would have fired.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FALSE(delivered);
}
