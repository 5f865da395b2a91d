// The one haptic entry point: start-up (or else the first pulse) makes the platform's manager (its
// lookups happen then, once), every pulse after that is one call on it, and the desktop's manager performs nothing.
#include "sdk/haptic.h"

#include <gtest/gtest.h>

#include "engine/core/process_state.h"

namespace {

struct Record {
    int Made = 0;
    int Executed = 0;
};
Record g_record;

class CountingManager final : public sdk::Haptic::HapticFeedbackManager {
public:
    bool Execute() override {
        ++g_record.Executed;
        return true;
    }
};

std::unique_ptr<sdk::Haptic::HapticFeedbackManager> MakeCounting() {
    ++g_record.Made;
    return std::make_unique<CountingManager>();
}

class HapticTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        g_record = {};
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(HapticTest, TheFirstPulseMakesTheManagerOnceAndEveryPulseIsOneCall) {
    sdk::Haptic::SetManagerMaker(&MakeCounting);
    EXPECT_EQ(g_record.Made, 0) << "nothing is looked up before the first pulse";
    EXPECT_TRUE(sdk::Haptic::Do());
    EXPECT_EQ(g_record.Made, 1);
    EXPECT_EQ(g_record.Executed, 1);
    EXPECT_TRUE(sdk::Haptic::Do());
    EXPECT_TRUE(sdk::Haptic::Do());
    EXPECT_EQ(g_record.Made, 1);
    EXPECT_EQ(g_record.Executed, 3);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 3);

    // A fresh process makes its own manager again, on its first pulse.
    engine::ProcessState::ResetAll();
    EXPECT_EQ(sdk::Haptic::PulseCount(), 0);
    sdk::Haptic::SetManagerMaker(&MakeCounting);
    sdk::Haptic::Do();
    EXPECT_EQ(g_record.Made, 2);
}

TEST_F(HapticTest, StartUpMakesTheManagerSoNoPulseInPlayHasTo) {
    sdk::Haptic::SetManagerMaker(&MakeCounting);
    sdk::Haptic::Init();
    EXPECT_EQ(g_record.Made, 1);
    EXPECT_EQ(sdk::Haptic::PulseCount(), 0) << "making the manager is no pulse";
    sdk::Haptic::Init();  // a later level's start-up finds it there
    EXPECT_TRUE(sdk::Haptic::Do());
    EXPECT_EQ(g_record.Made, 1);
    EXPECT_EQ(g_record.Executed, 1);
}

TEST_F(HapticTest, TheDesktopPerformsNoPulseButCountsEach) {
    EXPECT_FALSE(sdk::Haptic::Do());
    EXPECT_FALSE(sdk::Haptic::Do());
    EXPECT_EQ(sdk::Haptic::PulseCount(), 2);
}

}  // namespace
