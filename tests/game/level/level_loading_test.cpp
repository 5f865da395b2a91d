#include "game/services/level_loading.h"

#include <climits>
#include <optional>

#include "game/level/long_lived_services.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/services/progress.h"
#include "level_fixture.h"

namespace game {
namespace {

using testing::LevelFixture;

TEST(LevelClamp, StoredLevelMapsIntoTheLevelList) {
    struct Case {
        int stored;
        std::size_t count;
        int index;
    };
    const Case cases[] = {
        {0, 3, 0},    {1, 3, 1},       {2, 3, 2},  {3, 3, 2},  // past the end: the last, no wrap
        {1000, 3, 2}, {INT_MAX, 3, 2}, {-1, 3, 0}, {INT_MIN, 3, 0}, {0, 1, 0}, {5, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Helper::ClampLevel(c.stored, c.count), c.index) << c.stored << " of " << c.count;
}

class LevelLoading : public LevelFixture {};

TEST_F(LevelLoading, BootLoadsTheSceneOfTheStoredLevel) {
    struct Case {
        std::optional<int> stored;  // nullopt: fresh install
        const char* scene;
    };
    const Case cases[] = {
        {std::nullopt, "LevelA"}, {0, "LevelA"},  {1, "LevelB"},       {2, "LevelC"}, {3, "LevelC"},
        {99, "LevelC"},           {-1, "LevelA"}, {INT_MIN, "LevelA"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.stored) Progress::SetCurrentLevel(*c.stored);
        // A level registered before the boot that would show interstitials: an attempt at boot would
        // be reported.
        GameData before;
        before.Level = 5;
        engine::Services::Set<GameData>(&before);
        BootToFirstLevel();
        EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, c.scene) << (c.stored ? *c.stored : -1000);
        // Boot never asks for an interstitial.
        EXPECT_FALSE(AnalyticsWrapper::Reported().contains("InterstitialFailed"));
    }
}

TEST_F(LevelLoading, LoadAsksForAnInterstitialOnlyWhenToldAndLoadsAtTheEndOfTheFrameEitherWay) {
    // A level that shows interstitials, on a network that never has one: every attempt is reported.
    Progress::SetCurrentLevel(2);
    BootToFirstLevel();
    auto attempts = [] {
        const auto it = AnalyticsWrapper::Reported().find("InterstitialFailed");
        return it == AnalyticsWrapper::Reported().end() ? 0 : it->second;
    };
    Progress::SetCurrentLevel(1);

    Helper::LoadLevel(true);
    EXPECT_EQ(attempts(), 1);
    EXPECT_TRUE(CoverShown());
    EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelC");  // not before the end of the frame
    engine::Runtime::Get().EndOfFrame();
    EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelB");

    Helper::LoadLevel(false);
    engine::Runtime::Get().EndOfFrame();
    EXPECT_EQ(attempts(), 1);
}

TEST_F(LevelLoading, AnEmptyLevelListKeepsTheCurrentScene) {
    BootToFirstLevel();
    Config.Levels.clear();
    Helper::LoadLevel(false);
    Frames(1);
    EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelA");
}

TEST_F(LevelLoading, ShowingTheCoverBeforeThereIsOneDoesNothing) {
    LoadingScreen::Show(true);
    LoadingScreen::Show(false);
    EXPECT_EQ(CountInScenes<LoadingScreen>(), 0);
}

}  // namespace
}  // namespace game
