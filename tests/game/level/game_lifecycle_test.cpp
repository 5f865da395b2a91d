/*
 * Checks what survives a level load and what is replaced, by running whole frames over scenes
 * built in code. The long-lived services must stay the same objects, while the Game, its ecs
 * world, its GameData and the cached effects belong to one level. Most of the work hangs on
 * timing: a requested load swaps scenes at the end of the frame, the new Game starts in the next
 * one, and the cover goes in the one after. Tests therefore run two frames after a load to reach a
 * started level, and three to see it uncovered.
 */
#include "game/core/components.h"
#include "game/core/effect_cache.h"
#include "game/core/game_data.h"
#include "game/level/long_lived_services.h"
#include "game/services/ads_wrapper.h"
#include "game/services/level_loading.h"
#include "game/services/loading_screen.h"
#include "game/services/progress.h"
#include "level_fixture.h"
#include "sdk/install_attribution.h"
#include "sdk/play_analytics.h"
#include "sdk/social_events.h"

namespace game {
namespace {

class GameLifecycle : public testing::LevelFixture {};

TEST_F(GameLifecycle, AnyNumberOfLevelLoadsKeepsExactlyOneOfEachService) {
    sdk::InstallAttribution* attribution = nullptr;
    // Both counts are read before the boot and compared as differences at the end, so calls made
    // earlier in the process do not matter.
    const int connectsBefore = sdk::InstallAttribution::GetInstance("")->ConnectCount();
    const int analyticsBefore = sdk::PlayAnalytics::InitializeCount();
    BootToFirstLevel();
    LoadingScreen* cover = engine::Services::Get<LoadingScreen>();
    UI* ui = engine::Services::Get<UI>();
    AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    sdk::AnalyticsSettings* analytics = engine::Services::Get<sdk::AnalyticsSettings>();
    attribution = engine::Services::Get<sdk::InstallAttribution>();
    ASSERT_TRUE(cover && ui && ads && analytics && attribution);

    for (int load = 1; load <= 5; ++load) {
        // The five loads store levels 1, 2, 0, 1, 2, so each scene in the list is visited, and the
        // even loads also ask for an interstitial.
        Progress::SetCurrentLevel(load % 3);
        Helper::LoadLevel(load % 2 == 0);
        Frames(3);
        SCOPED_TRACE(load);
        ASSERT_NE(CurrentGame(), nullptr);
        EXPECT_EQ(CountInScenes<LoadingScreen>(), 1);
        EXPECT_EQ(CountInScenes<UI>(), 1);
        EXPECT_EQ(CountInScenes<sdk::AnalyticsSettings>(), 1);
        // Comparing pointers catches a service that was destroyed and made again, which a count of
        // one would miss.
        EXPECT_EQ(engine::Services::Get<LoadingScreen>(), cover);
        EXPECT_EQ(engine::Services::Get<UI>(), ui);
        EXPECT_EQ(engine::Services::Get<AdsWrapper>(), ads);
        EXPECT_EQ(engine::Services::Get<sdk::AnalyticsSettings>(), analytics);
        EXPECT_EQ(engine::Services::Get<sdk::InstallAttribution>(), attribution);
    }
    EXPECT_EQ(ads->Network().Counts().Inits, 1);
    EXPECT_EQ(attribution->ConnectCount() - connectsBefore, 1);
    EXPECT_EQ(sdk::PlayAnalytics::InitializeCount() - analyticsBefore, 1);
    EXPECT_TRUE(sdk::SocialEvents::IsInitialized());
    // Every level start resets the screens, the boot scene does not.
    EXPECT_EQ(ui->ResetCount(), 6);
}

TEST_F(GameLifecycle, TheCoverIsHiddenOneFrameAfterTheWorldIsReady) {
    engine::Runtime::Get().LoadSceneNow("Boot");
    Frames(1);  // Boot: services started
    EXPECT_TRUE(CoverShown());
    Frames(1);  // Boot asks for the level; it loads at the end of this frame
    EXPECT_EQ(engine::Runtime::Get().ActiveScene().Name, "LevelA");
    EXPECT_TRUE(CoverShown());
    Frames(1);  // Game starts: world, group, initialisation, one run of the group
    Game* game = CurrentGame();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->World(), nullptr);
    EXPECT_EQ(engine::Services::Get<ecs::World>(), game->World());
    EXPECT_EQ(engine::Services::Get<GameData>(), game->GameData.get());
    EXPECT_EQ(engine::Services::Get<Configuration>(), &Config);
    EXPECT_TRUE(CoverShown());
    // This is the fourth frame since the boot scene was loaded, which is why BootToFirstLevel runs
    // four.
    Frames(1);
    EXPECT_FALSE(CoverShown());

    // Every later load shows the cover again behind the load.
    Helper::LoadLevel(false);
    EXPECT_TRUE(CoverShown());
    Frames(2);
    EXPECT_TRUE(CoverShown());
    Frames(1);
    EXPECT_FALSE(CoverShown());
}

TEST_F(GameLifecycle, AFreshGameDataForEveryLevel) {
    BootToFirstLevel();
    Game* first = CurrentGame();
    // Values that differ from a new level's are written here, so game data carried over would show
    // up as 40 instead of 0.
    first->GameData->Money = 40;
    first->GameData->State = States::Playing;
    Helper::LoadLevel(false);
    Frames(2);
    Game* second = CurrentGame();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GameData->Money, 0);
    EXPECT_EQ(second->GameData->State, States::BeforeStart);  // the new level's own first state
    EXPECT_EQ(second->GameData->Multiplier, 1);
    EXPECT_EQ(engine::Services::Get<GameData>(), second->GameData.get());
}

TEST_F(GameLifecycle, DestroyingTheGameBeforeItsStartRoutineTouchesNoWorld) {
    engine::Runtime::Get().LoadSceneNow("LevelA");
    Game* game = CurrentGame();
    ASSERT_NE(game, nullptr);
    // No frame has run since the scene was loaded, so the Game has not yet made its world.
    // EndOfFrame carries out the deferred destruction without giving it a chance to start.
    engine::Destroy(game->GetSceneObject());
    engine::Runtime::Get().EndOfFrame();
    EXPECT_EQ(CurrentGame(), nullptr);
    EXPECT_EQ(engine::Services::Get<ecs::World>(), nullptr);
    EXPECT_EQ(engine::Services::Get<GameData>(), nullptr);
    Frames(2);  // nothing left to run
}

TEST_F(GameLifecycle, DestroyingTheGameWhileItWaitsTearsItsWorldDown) {
    engine::Runtime::Get().LoadSceneNow("LevelA");
    // One frame lets the Game create its world but stops short of the frame that hides the cover,
    // so it is destroyed halfway through its start routine.
    Frames(1);
    Game* game = CurrentGame();
    ASSERT_NE(game->World(), nullptr);
    ecs::Entity e = game->World()->NewEntity();
    e.Get<Polar>().Z = 1;
    engine::Destroy(game->GetSceneObject());
    Frames(2);
    EXPECT_FALSE(e.IsAlive());
    EXPECT_EQ(engine::Services::Get<ecs::World>(), nullptr);
    EXPECT_EQ(engine::Services::Get<GameData>(), nullptr);
}

TEST_F(GameLifecycle, AHandleFromThePreviousLevelIsNotAlive) {
    BootToFirstLevel();
    ecs::World* oldWorld = CurrentGame()->World();
    ecs::Entity old = oldWorld->NewEntity();
    old.Get<Polar>() = {90, 3, 12};
    ASSERT_TRUE(old.IsAlive());

    // The old world goes with its level, so oldWorld must not be used after this. The entity
    // handle may be, and the checks below rely on that.
    Helper::LoadLevel(false);
    Frames(2);
    ecs::World* newWorld = CurrentGame()->World();
    ASSERT_NE(newWorld, nullptr);
    // The new world hands out the same first id again; the old handle still names nothing.
    ecs::Entity fresh = newWorld->NewEntity();
    fresh.Get<Polar>();
    // The test depends on the id being reused: with a different id, the old handle could look dead
    // without the worlds being told apart.
    EXPECT_EQ(fresh.Id(), old.Id());
    EXPECT_FALSE(old.IsAlive());
    EXPECT_FALSE(old.Has<Polar>());
    // A dead handle answers Has with false and throws on Get, while Del and Destroy do nothing.
    // The last check shows that the Destroy did not reach the new entity with the same id.
    EXPECT_THROW(old.Get<Polar>(), std::logic_error);
    old.Del<Polar>();
    old.Destroy();
    EXPECT_TRUE(fresh.IsAlive());
}

TEST_F(GameLifecycle, AHitEventIsGoneByTheNextFrame) {
    BootToFirstLevel();
    ecs::Entity cube = CurrentGame()->World()->NewEntity();
    // Polar is the control: one frame must remove the event but leave the entity and its other
    // component.
    cube.Get<Polar>();
    cube.Get<HitEvent>();
    ASSERT_TRUE(cube.Has<HitEvent>());
    Frames(1);
    EXPECT_TRUE(cube.IsAlive());
    EXPECT_FALSE(cube.Has<HitEvent>());
    EXPECT_TRUE(cube.Has<Polar>());
}

TEST_F(GameLifecycle, EffectsOfOneLevelAreNotReusedInTheNext) {
    engine::Template puff = game_test::MakeTemplate("Puff");
    BootToFirstLevel();
    engine::SceneObject* first = Helper::SpawnCached(&puff, {}, glm::quat(1, 0, 0, 0));
    // Switching the object off is what marks it as free for the next SpawnCached of the same
    // template.
    first->SetActive(false);  // finished
    ASSERT_EQ(Helper::SpawnCached(&puff, {}, glm::quat(1, 0, 0, 0)), first) << "reused within the level";
    first->SetActive(false);
    const engine::Ref<engine::SceneObject> old(first);

    Helper::LoadLevel(false);
    Frames(2);
    EXPECT_FALSE(old) << "gone with its scene";
    // Entries left in the cache would refer to objects destroyed with the old scene, and the next
    // spawn from this template, which outlives both levels, would pick one up.
    ASSERT_TRUE(Helper::Cached().empty()) << "cleared when the level's Game went";
    engine::SceneObject* fresh = Helper::SpawnCached(&puff, {}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetScene(), &engine::Runtime::Get().ActiveScene());
}

}  // namespace
}  // namespace game
