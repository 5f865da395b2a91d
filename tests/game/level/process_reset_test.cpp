// One process reset after a booted level leaves nothing of it: no scene object, no registered
// service, no count of the platform doubles, nothing stored; and the next boot starts every
// long-lived service again as the first one did.
#include "engine/core/process_state.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/services/progress.h"
#include "level_fixture.h"
#include "sdk/event_journal.h"
#include "sdk/haptic.h"
#include "sdk/install_attribution.h"
#include "sdk/play_analytics.h"
#include "sdk/social_events.h"

namespace game {
namespace {

class ProcessReset : public testing::LevelFixture {
protected:
    // A booted level with every kind of process state touched.
    void PlayALittle() {
        BootToFirstLevel();
        ASSERT_NE(CurrentGame(), nullptr);
        Progress::SetCurrentLevel(2);
        Progress::Skyboxes().Add(3);
        AnalyticsWrapper::LogLevelStart(0);
        sdk::Haptic::Do();
    }
};

TEST_F(ProcessReset, NothingOfABootedLevelSurvivesIt) {
    PlayALittle();
    engine::ProcessState::ResetAll();

    EXPECT_TRUE(engine::Runtime::Get().ActiveScene().Objects().empty());
    EXPECT_TRUE(engine::Runtime::Get().PersistentScene().Objects().empty());
    EXPECT_FALSE(engine::Services::Has<Configuration>());
    EXPECT_FALSE(engine::Services::Has<GameData>());
    EXPECT_FALSE(engine::Services::Has<ecs::World>());
    EXPECT_FALSE(engine::Services::Has<LoadingScreen>());
    EXPECT_FALSE(engine::Services::Has<UI>());
    EXPECT_FALSE(engine::Services::Has<AdsWrapper>());
    EXPECT_FALSE(engine::Services::Has<sdk::InstallAttribution>());
    EXPECT_FALSE(engine::KeyValueStore::Default().HasKey("CurrentLevel"));
    EXPECT_TRUE(Progress::Skyboxes().ReceivedSkins.empty());
    EXPECT_TRUE(AnalyticsWrapper::Reported().empty());
    EXPECT_TRUE(sdk::EventJournal::Recent().empty());
    EXPECT_EQ(sdk::Haptic::PulseCount(), 0);
    EXPECT_EQ(sdk::PlayAnalytics::InitializeCount(), 0);
    EXPECT_FALSE(sdk::SocialEvents::IsInitialized());
    EXPECT_EQ(sdk::InstallAttribution::GetInstance("")->ConnectCount(), 0);
}

TEST_F(ProcessReset, TheNextBootStartsEveryServiceAgainOnce) {
    PlayALittle();
    engine::ProcessState::ResetAll();
    // The reset forgot the scene loader and the stored level, like a fresh process.
    SetUp();
    BootToFirstLevel();

    EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelA");
    ASSERT_TRUE(engine::Services::Has<AdsWrapper>());
    EXPECT_EQ(engine::Services::Get<AdsWrapper>()->Network().Counts().Inits, 1);
    EXPECT_EQ(sdk::PlayAnalytics::InitializeCount(), 1);
    EXPECT_EQ(sdk::InstallAttribution::GetInstance("")->ConnectCount(), 1);
    EXPECT_EQ(CountInScenes<LoadingScreen>(), 1);
    EXPECT_EQ(CountInScenes<UI>(), 1);
}

}  // namespace
}  // namespace game
