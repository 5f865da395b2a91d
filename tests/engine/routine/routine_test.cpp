// Routines: when each wait ends, the order routines resume in, and every way a routine stops. A
// stopped routine's locals are destroyed (the guard counts live ones), so nothing it holds leaks.
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace {
using engine::NextFrame;
using engine::RealSeconds;
using engine::Routine;
using engine::RoutineHandle;
using engine::Seconds;

std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}
void Note(const std::string& what) { Journal().push_back(what + "@" + std::to_string(engine::Time::FrameCount())); }
std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Journal());
    return out;
}
using Lines = std::vector<std::string>;

int g_liveGuards = 0;
struct Guard {
    Guard() { ++g_liveGuards; }
    ~Guard() { --g_liveGuards; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Notes every frame it resumes in, forever.
Routine Ticker(std::string name) {
    Guard guard;
    for (;;) {
        Note(name);
        co_await NextFrame{};
    }
}

Routine WaitGame(double seconds) {
    Note("begin");
    co_await Seconds{seconds};
    Note("game");
}

Routine WaitReal(double seconds) {
    co_await RealSeconds{seconds};
    Note("real");
}

Routine Inner() {
    Guard guard;
    Note("inner 1");
    co_await NextFrame{};
    Note("inner 2");
    co_await NextFrame{};
    Note("inner 3");
}

Routine Outer() {
    Guard guard;
    Note("outer before");
    co_await Inner();
    Note("outer after");
}

Routine Thrower() {
    Guard guard;
    co_await NextFrame{};
    throw std::runtime_error("bad data");
}

Routine CallsThrower() {
    Guard guard;
    co_await Thrower();
    Note("after the failure");
}

Routine Instant() {
    Note("instant");
    co_return;
}

Routine CallsInstant() {
    co_await Instant();
    Note("after instant");
}

Routine AwaitHandle(RoutineHandle other) {
    co_await other;
    Note("other ended");
}

Routine Counted(int frames) {
    Guard guard;
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    Note("counted");
}

// Starts a routine from its Update in a chosen frame, like game code does.
struct Starter : engine::Behaviour {
    long At = -1;
    void Update() override {
        if (engine::Time::FrameCount() == At) StartRoutine(WaitGame(0), "late");
    }
};

std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        Journal().clear();
        LogLines().clear();
        g_liveGuards = 0;
        engine::Log::SetExtraSink([](engine::LogLevel, std::string_view line) { LogLines().emplace_back(line); });
    }
    void TearDown() override {
        engine::ProcessState::ResetAll();
        EXPECT_EQ(g_liveGuards, 0) << "every routine frame is destroyed by the reset";
    }
    engine::Behaviour& Owner(const std::string& name = "Owner") {
        return engine::Runtime::Get().ActiveScene().CreateObject(name).AddComponent<engine::Behaviour>();
    }
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }
};

TEST_F(RoutineTest, NextFrameResumesInTheNextFrameNotTheSameOne) {
    auto& owner = Owner();
    owner.StartRoutine(Ticker("t"));
    EXPECT_EQ(Take(), Lines{"t@0"}) << "runs at once up to its first wait";
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"t@1", "t@2"}));

    // Started in frame 3's Update: the rest runs in frame 4, although routines resume after Update.
    auto& starter = engine::Runtime::Get().ActiveScene().CreateObject("S").AddComponent<Starter>();
    starter.At = 3;
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"begin@3", "t@3"}));
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"t@4", "game@4"}));
}

TEST_F(RoutineTest, SecondsCountGameTimeAndRealSecondsIgnoreTheScale) {
    auto& owner = Owner();
    owner.StartRoutine(WaitGame(1.0));
    owner.StartRoutine(WaitReal(1.0));
    Take();
    Frames(3);  // 0.75 s
    EXPECT_EQ(Take(), Lines{});
    engine::Time::Scale = 0;
    Frames(1);  // real time reaches 1 s, game time stays at 0.75
    EXPECT_EQ(Take(), Lines{"real@4"});
    Frames(20);
    EXPECT_EQ(Take(), Lines{}) << "a paused clock holds game-time waits";
    engine::Time::Scale = 1;
    Frames(1);
    EXPECT_EQ(Take(), Lines{"game@25"});

    // A wait of zero still lasts until the next frame.
    owner.StartRoutine(WaitGame(0));
    EXPECT_EQ(Take(), Lines{"begin@25"});
    Frames(1);
    EXPECT_EQ(Take(), Lines{"game@26"});
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyWereStarted) {
    auto& first = Owner("First");
    auto& second = Owner("Second");
    // Started against the order of their owners.
    second.StartRoutine(Ticker("b"));
    first.StartRoutine(Ticker("a"));
    second.StartRoutine(Ticker("c"));
    Take();
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"b@1", "a@1", "c@1", "b@2", "a@2", "c@2"}));
}

TEST_F(RoutineTest, StopRoutineByNameStopsOnlyThatOne) {
    auto& owner = Owner();
    auto& other = Owner("Other");
    owner.StartRoutine(Ticker("x"), "x");
    owner.StartRoutine(Ticker("y"), "y");
    other.StartRoutine(Ticker("other x"), "x");
    Frames(1);
    Take();
    owner.StopRoutine("x");
    EXPECT_EQ(g_liveGuards, 2) << "the stopped routine's locals are gone at once";
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"y@2", "other x@2"}));
    owner.StopRoutine("nothing by that name");
    owner.StopAllRoutines();
    EXPECT_EQ(g_liveGuards, 1);
}

TEST_F(RoutineTest, DeactivationAndDestructionStopTheOwnersRoutines) {
    auto& sleeper = Owner("Sleeper");
    auto& doomed = Owner("Doomed");
    auto& child = engine::Runtime::Get()
                      .ActiveScene()
                      .CreateObject("Child", &doomed.GetTransform())
                      .AddComponent<engine::Behaviour>();
    sleeper.StartRoutine(Ticker("s"));
    doomed.StartRoutine(Ticker("d"));
    child.StartRoutine(Ticker("c"));
    Take();
    EXPECT_EQ(g_liveGuards, 3);

    sleeper.GetSceneObject().SetActive(false);
    EXPECT_EQ(g_liveGuards, 2);
    sleeper.GetSceneObject().SetActive(true);  // coming back does not restart anything
    engine::Destroy(doomed.GetSceneObject());
    Frames(1);
    // Destruction waits for the end of the frame, so they still ran in it.
    EXPECT_EQ(Take(), (Lines{"d@1", "c@1"}));
    EXPECT_EQ(g_liveGuards, 0) << "the child's routine went with its parent";
    Frames(1);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    auto& owner = Owner();
    owner.GetSceneObject().SetActive(false);
    // It would never be stopped by deactivation, so it must not run at all.
    RoutineHandle h = owner.StartRoutine(Ticker("ghost"));
    EXPECT_FALSE(h);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(g_liveGuards, 0);
    EXPECT_FALSE(LogLines().empty());
}

TEST_F(RoutineTest, AwaitingANestedRoutineWaitsForItsEnd) {
    auto& owner = Owner();
    owner.StartRoutine(Outer(), "outer");
    EXPECT_EQ(Take(), (Lines{"outer before@0", "inner 1@0"}));
    Frames(1);
    EXPECT_EQ(Take(), Lines{"inner 2@1"});
    Frames(1);
    // The outer one goes on in the frame the inner one ends, or at the latest the next.
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"inner 3@2", "outer after@2"}));
    EXPECT_EQ(g_liveGuards, 0);
}

TEST_F(RoutineTest, AwaitingARoutineThatNeverWaitsCostsNoFrame) {
    Owner().StartRoutine(CallsInstant());
    EXPECT_EQ(Take(), (Lines{"instant@0", "after instant@0"}));
}

TEST_F(RoutineTest, StoppingARoutineStopsTheOneItAwaits) {
    auto& owner = Owner();
    owner.StartRoutine(Outer(), "outer");
    Take();
    EXPECT_EQ(g_liveGuards, 2);
    owner.StopRoutine("outer");
    EXPECT_EQ(g_liveGuards, 0) << "the inner routine was part of the outer one's work";
    Frames(3);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(RoutineTest, AwaitingAHandleDoesNotOwnTheOtherRoutine) {
    auto& owner = Owner();
    RoutineHandle counted = owner.StartRoutine(Counted(2), "counted");
    RoutineHandle waiter = owner.StartRoutine(AwaitHandle(counted), "waiter");
    Frames(2);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"counted@2", "other ended@2"}));

    // Stopping the waiter leaves the routine it waited for running.
    counted = owner.StartRoutine(Counted(2), "counted");
    waiter = owner.StartRoutine(AwaitHandle(counted), "waiter");
    owner.StopRoutine(waiter);
    EXPECT_TRUE(engine::RoutineScheduler::Instance().IsRunning(counted));
    Frames(2);
    EXPECT_EQ(Take(), Lines{"counted@5"});
}

TEST_F(RoutineTest, ARoutineThatThrowsIsLoggedAndStopped) {
    auto& owner = Owner();
    RoutineHandle bad = owner.StartRoutine(Thrower(), "loader");
    owner.StartRoutine(Ticker("t"));
    Take();
    Frames(2);
    EXPECT_FALSE(engine::RoutineScheduler::Instance().IsRunning(bad));
    EXPECT_EQ(Take(), (Lines{"t@1", "t@2"})) << "the others carry on";
    EXPECT_EQ(g_liveGuards, 1);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("loader"), std::string::npos);
    EXPECT_NE(LogLines()[0].find("bad data"), std::string::npos);
}

}  // namespace

namespace {
TEST_F(RoutineTest, ANestedFailureStopsTheRoutinesAwaitingIt) {
    Owner().StartRoutine(CallsThrower(), "caller");
    Frames(3);
    EXPECT_EQ(Take(), Lines{}) << "the caller does not go on as if the nested routine had done its work";
    EXPECT_EQ(g_liveGuards, 0);
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_NE(LogLines()[0].find("bad data"), std::string::npos);
    EXPECT_NE(LogLines()[1].find("caller"), std::string::npos);
}
}  // namespace

namespace {
// The process may end with scenes, routines and templates still alive (the game does not tear
// them down); whatever order the statics go in, exit must not touch freed memory.
TEST(RoutineExitTest, ExitingWithLiveScenesAndRoutinesIsClean) {
    EXPECT_EXIT(
        {
            engine::Runtime::Get().Reset();
            auto& o = engine::Runtime::Get().ActiveScene().CreateObject("Alive");
            o.AddComponent<engine::Behaviour>().StartRoutine(Ticker("t"));
            engine::DontDestroyOnLoad(engine::Runtime::Get().ActiveScene().CreateObject("Kept"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace
