// Long frames in steps: a frame with more game time than Time::MaxStep runs physics, behaviours,
// routines and tweens once per equal step, reads input and draws once, and a scene load ends its
// steps.
#include <vector>

#include "core_fixture.h"

namespace {
using namespace core_test;
using engine::Runtime;
using engine::Time;

// Counts the hooks the runtime calls on a module.
struct HookCounter final : engine::RuntimeModule {
    int Begin = 0, Next = 0, Fixed = 0, Late = 0, Draws = 0;
    void BeginFrame() override { ++Begin; }
    void NextStep() override { ++Next; }
    void FixedStep(float) override { ++Fixed; }
    void LateFrame() override { ++Late; }
    void Draw() override { ++Draws; }
};

// Writes down the frame time of every Update; may ask for a scene load in its first one.
struct StepRecorder : Recorder {
    SPINSHOT_COMPONENT(StepRecorder)
    std::vector<float> Deltas;
    bool LoadOnFirst = false;
    void Update() override {
        Deltas.push_back(Time::Delta());
        if (LoadOnFirst && Deltas.size() == 1) Runtime::Get().LoadScene("Next");
    }
};

class FrameStepsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Runtime::Get().AddModule(&hooks);
        recorder = &AddRecorder<StepRecorder>(Active().CreateObject("R"), "R");
        Frames(1, 0.0f);  // Start, with no time passing
        recorder->Deltas.clear();
        hooks = {};
    }

    HookCounter hooks;
    StepRecorder* recorder = nullptr;
};

TEST_F(FrameStepsTest, ALongFrameRunsInEqualStepsNoLongerThanTheLimit) {
    struct Case {
        const char* What;
        float Frame, Scale, MaxStep;
        int Steps;
        float GameTime;  // of the whole frame
        int FixedSteps;
    };
    const Case cases[] = {
        {"a frame within the limit is one step", 1.0f / 60, 1, 0.03125f, 1, 1.0f / 60, 0},
        {"exactly two steps' time is two steps", 0.0625f, 1, 0.03125f, 2, 0.0625f, 3},
        {"a frame at the cap", 0.25f, 1, 0.03125f, 8, 0.25f, 12},
        {"longer than the cap plays as the cap", 1.0f, 1, 0.03125f, 8, 0.25f, 12},
        {"scaled time is what is split", 0.05f, 2, 0.03125f, 4, 0.1f, 5},
        {"no limit: one step, physics capped", 0.25f, 1, 0, 1, 0.25f, 8},
        {"a tiny limit stops at the most steps", 0.25f, 1, 0.001f, Time::MaxStepsPerFrame, 0.25f, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        Time::Scale = c.Scale;
        Time::MaxStep = c.MaxStep;
        const long frame = Time::FrameCount();
        const double before = Time::GameTime();
        Frames(1, c.Frame);

        EXPECT_EQ(Time::FrameCount(), frame + 1);
        EXPECT_EQ(Time::StepsThisFrame(), c.Steps);
        ASSERT_EQ(recorder->Deltas.size(), static_cast<size_t>(c.Steps));
        for (float delta : recorder->Deltas) EXPECT_FLOAT_EQ(delta, c.GameTime / static_cast<float>(c.Steps));
        EXPECT_NEAR(Time::GameTime() - before, c.GameTime, 1e-5);
        // Physics keeps pace with the steps instead of falling behind at its cap of 8 a pass.
        EXPECT_EQ(hooks.Fixed, c.FixedSteps);
        // Input is read once and the frame drawn once; the steps between see NextStep.
        EXPECT_EQ(hooks.Begin, 1);
        EXPECT_EQ(hooks.Next, c.Steps - 1);
        EXPECT_EQ(hooks.Late, c.Steps);
        EXPECT_EQ(hooks.Draws, 1);
        TearDown();
    }
}

TEST_F(FrameStepsTest, ASceneLoadEndsTheFramesSteps) {
    Runtime::Get().SetSceneLoader([](const std::string&, engine::Scene&) { return true; });
    recorder->LoadOnFirst = true;
    Time::MaxStep = 0.03125f;
    Frames(1, 0.25f);
    // The old scene's recorder is gone with its one step; the new scene starts on a frame of its own.
    EXPECT_EQ(Active().Name, "Next");
    EXPECT_EQ(hooks.Late, 1);
    EXPECT_EQ(hooks.Draws, 1);
}

}  // namespace
