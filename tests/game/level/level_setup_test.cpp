// Level set-up and the character's spawn: what the first run of the group leaves behind, which
// character and colour scheme are picked, the tutorial, the sound, and characters swapped in a frame.
#include "game/level/level_setup.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image.h"
#include "game/combat/shooting.h"
#include "game/core/balance_asset.h"
#include "game/core/core_fixture.h"
#include "game/core/effect_cache.h"
#include "game/core/tutorial_view.h"
#include "game/finale/final_plane.h"
#include "game/level/state.h"
#include "game/services/progress.h"

namespace core_test {
namespace {

// A picture asset, as the colour schemes and cube faces refer to them.
class Picture final : public engine::Asset, public engine::ImageSource {
public:
    // Each picture holds its own image, so the tests can tell skies apart by address although
    // their pixels are the same.
    engine::Image Pixels = engine::MakeSolidImage({1, 1, 1, 1});
    const engine::Image* GetImage() const override { return &Pixels; }
};

// The constructor fills the templates and assets once, and the configuration points at these
// members. Tests that loop over cases call TearDown and SetUp themselves on the same fixture, so
// the templates and materials persist from case to case while the level is made afresh by
// StartLevel.
class LevelSetupTest : public CoreTest {
protected:
    LevelSetupTest() {
        // The rig: a camera object with the CameraStaff, a finish camera.
        engine::SceneObject& rig = *_rig.Root;
        auto& staff = rig.AddComponent<game::CameraStaff>();
        // The rig's root is both the transform that gets moved and the object carrying the camera,
        // so placing CameraTransform places the camera itself.
        staff.CameraTransform = &rig.GetTransform();
        staff.Camera = &rig.AddComponent<engine::Camera>();
        staff.FinalCameras = {
            &_rig.Storage->CreateObject("FinishCam", &rig.GetTransform()).AddComponent<engine::VirtualCamera>()};
        configuration.CameraStaff = &_rig;

        _tutorial.Root->AddComponent<game::TutorialView>().Camera = &_tutorial.Root->AddComponent<engine::Camera>();
        configuration.Tutorial = &_tutorial;
        configuration.Preview = &_preview;
        configuration.CubeTrail = &_trail;

        engine::SceneObject& plane = *_plane.Root;
        auto& backdrop = plane.AddComponent<game::FinalPlane>();
        engine::SceneObject& sky = _plane.Storage->CreateObject("Sky", &plane.GetTransform());
        backdrop.Skybox = &sky.GetTransform();
        backdrop.SkyboxRenderer = &sky.AddComponent<engine::MeshRenderer>();
        configuration.FinalPlane = &_plane;

        // The two presets differ in offset and pitch, so a camera placed by the wrong one fails
        // the pose checks.
        _presets.Presets = {game::CameraDesc{{0, 4, -6}, {20, 0, 0}}, game::CameraDesc{{0, 9, -9}, {40, 0, 0}}};
        configuration.CameraSettings = &_presets;

        // Colours scale with the scheme's index, so schemes differ in each material: the
        // cylinder's red is 0, 0.1 and 0.2 for schemes 0, 1 and 2. Each scheme also has its own
        // sky.
        for (int i = 0; i < 3; ++i) {
            game::ColorSchemes::Scheme scheme;
            scheme.Cyllinder = {0.1f * static_cast<float>(i), 0, 0, 1};
            scheme.Obstacles = {0, 0.1f * static_cast<float>(i), 0, 1};
            scheme.Cubes = {0, 0, 0.1f * static_cast<float>(i), 1};
            scheme.Trail = {0.2f * static_cast<float>(i), 0.2f, 0, 1};
            scheme.Water = {0, 0.3f, 0.2f * static_cast<float>(i), 0.8f};
            scheme.Skybox = &_skies[i];
            _schemes.Schemes.push_back(scheme);
        }
        _schemes.CylinderMaterial = {&_cylinder};
        _schemes.ObstacleMaterial = {&_obstacle};
        _schemes.CubesMaterial = {&_cubes};
        _schemes.TrailMaterial = {&_trailMaterial};
        _schemes.WaterMaterial = {&_water};
        configuration.ColorSchemes = &_schemes;

        // Two more characters, told apart by name.
        for (engine::Template* t : {&_second, &_third}) t->Root->AddComponent<game::PlayerView>();
    }

    void SetUp() override {
        CoreTest::SetUp();
        // The list is set after the base set-up and restored on each call. Indices 0, 1 and 2 are
        // the characters named Hero, Second and Third.
        configuration.Players = {&character, &_second, &_third};
    }

    // The level as the frame group makes it: set-up while initialising, then one run.
    void StartLevel() {
        Build<game::InitializeSystem, game::SpawnPlayerSystem, game::ChangeStateSystem>();
        Frame();
    }

    game::PlayerView* Player() { return gameData.Player.Get(); }
    // Finds the backdrop among the camera's children and returns the image its material draws. It
    // reads the level's own rig, so it may be called only after StartLevel.
    const engine::Image* SkyShown() {
        game::FinalPlane* plane = nullptr;
        // The assignment in the condition leaves plane null when the last child has no backdrop,
        // so a camera without one yields a null image and not a stale pointer.
        for (auto* t : gameData.CameraStaff->Camera->GetTransform().Children())
            if ((plane = t->GetSceneObject().GetComponent<game::FinalPlane>())) break;
        return plane ? plane->SkyboxRenderer->DrawMaterial()->GetTexture(engine::Props::BaseMap) : nullptr;
    }

    Picture _skies[3];
    engine::Material _cylinder, _obstacle, _cubes, _trailMaterial, _water;
    game::ColorSchemes _schemes;
    game::CameraSettings _presets;
    engine::Template _rig = MakeTemplate("Rig");
    engine::Template _tutorial = MakeTemplate("Tutorial");
    engine::Template _preview = MakeTemplate("Preview");
    engine::Template _trail = MakeTemplate("Trail");
    engine::Template _plane = MakeTemplate("Backdrop");
    engine::Template _second = MakeTemplate("Second");
    engine::Template _third = MakeTemplate("Third");
};

TEST_F(LevelSetupTest, TheFirstRunLeavesOneCharacterWithTheRigAndPreviewUnderIt) {
    game::Progress::SetMoney(42);
    game::Progress::SetDamageLevel(2);
    game::Progress::SetRateOfFire(3);
    sceneData->StartPosition->SetPosition({0, 3, 12});
    sceneData->FinalPoint = &Object("Final", {0, 3, 90}).GetTransform();
    // The run's money and the stored money are kept apart: 99 in the game data must be reset to 0,
    // while the stored 42 is what the menu shows.
    gameData.Money = 99;
    StartLevel();

    EXPECT_EQ(gameData.State, game::States::BeforeStart);
    EXPECT_TRUE(ui->MenuScreen->GetSceneObject().ActiveSelf());
    EXPECT_EQ(gameData.Money, 0);
    EXPECT_EQ(gameData.Radius, 3.0f);
    EXPECT_EQ(gameData.FinalPoint.Get(), sceneData->FinalPoint.Get());
    EXPECT_EQ(ui->MenuScreen->MoneyAmount->Content, "<sprite=0>42");
    EXPECT_EQ(ui->GameScreen->Amount->Content, "<sprite=0>0");
    EXPECT_FALSE(ui->GameScreen->Multiplier->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(ui->GameScreen->ProgressRoot->ActiveSelf());

    ASSERT_EQ(Count<game::PlayerRef>(), 1);
    game::PlayerView* player = Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetSceneObject().Name, "Hero");
    ecs::Entity e = player->Entity;
    ASSERT_TRUE(e.IsAlive());
    EXPECT_TRUE(e.Has<game::Gravitable>());
    EXPECT_EQ(e.Get<game::TransformRef>().value.Get(), &player->GetTransform());
    EXPECT_EQ(e.Get<game::PlayerBalance>().Damage, 2);
    EXPECT_EQ(e.Get<game::PlayerBalance>().RateOfFire, 3);
    // The start at height 3 and depth 12 becomes polar coordinates: straight above the axis is 90
    // degrees, the height gives radius 3, and the depth is kept as Z.
    EXPECT_EQ(e.Get<game::Polar>().Angle, 90.0f);
    EXPECT_EQ(e.Get<game::Polar>().Radius, 3.0f);
    EXPECT_EQ(e.Get<game::Polar>().Z, 12.0f);
    EXPECT_EQ(player->GetTransform().Position(), glm::vec3(0, 3, 12));

    game::CameraStaff& staff = *gameData.CameraStaff;
    EXPECT_EQ(staff.CameraTransform->Parent(), &player->GetTransform());
    EXPECT_EQ(gameData.Preset, &_presets.Presets[0]);
    // With the rig parented to the character, the preset's offset is a local position, so it is
    // compared with the local pose and not the world one.
    EXPECT_EQ(staff.CameraTransform->LocalPosition(), glm::vec3(0, 4, -6));
    // The pitch has gone through a quaternion and back, so it is compared within a tolerance,
    // unlike the offset.
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(staff.CameraTransform->LocalRotation())).x, 20.0f, 1e-3f);
    engine::SceneObject& preview = *gameData.Preview;
    EXPECT_EQ(preview.GetTransform().Parent(), &player->GetTransform());
    EXPECT_FALSE(preview.ActiveSelf());
    EXPECT_EQ(preview.GetTransform().LocalPosition(), glm::vec3(0));
    ASSERT_TRUE(gameData.Trail);
    EXPECT_EQ(gameData.Trail->GetTransform().Parent(), &player->GetTransform());
    EXPECT_FALSE(gameData.Trail->ActiveSelf());
    // The finish cameras aim at the character's skin, not at its root object. The template cannot
    // hold that link because the character is made only when the level starts.
    EXPECT_EQ(staff.FinalCameras[0]->LookAt.Get(), &player->Skin->GetTransform());
    EXPECT_EQ(staff.FinalCameras[0]->Follow.Get(), &player->Skin->GetTransform());
    EXPECT_EQ(Count<game::SpawnPlayerEvent>(), 0);
}

// The stored level picks the sky and the stored scheme picks the colours, so the two can come from
// different schemes. Player and scheme indices wrap in both directions: with three of each, player
// 3 gives 0, player -1 gives 2, scheme 4 gives 1 and scheme -2 gives 1. The level wraps for the
// sky, so 5 shows sky 2, but a negative level becomes 0 first.
TEST_F(LevelSetupTest, StoredIndicesPickCharacterSkyAndColours) {
    struct Case {
        const char* What;
        int Player, Level, Scheme;
        const char* Character;
        int Sky;     // scheme whose sky is on the backdrop
        int Colour;  // scheme whose colours are on the materials
    };
    const Case cases[] = {
        {"the first of everything", 0, 1, 0, "Hero", 1, 0},
        {"a character index equal to the count", 3, 2, 1, "Hero", 2, 1},
        {"level 5 with three schemes, whatever scheme was chosen", 1, 5, 0, "Second", 2, 0},
        {"a chosen scheme past the end", 2, 3, 4, "Third", 0, 1},
        // A level below the first is the first, and shows the first sky.
        {"negative stored values", -1, -1, -2, "Third", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TearDown();
        SetUp();
        // The stored values have to be written before StartLevel, since set-up reads them to pick
        // the character, the sky and the colours.
        game::Progress::SetCurrentPlayer(c.Player);
        game::Progress::SetCurrentLevel(c.Level);
        game::Progress::SetCurrentSkyboxIndex(c.Scheme);
        StartLevel();
        ASSERT_NE(Player(), nullptr);
        EXPECT_EQ(Player()->GetSceneObject().Name, c.Character);
        EXPECT_EQ(gameData.Level, std::max(c.Level, 0));
        EXPECT_EQ(SkyShown(), _skies[c.Sky].GetImage());
        const auto& scheme = _schemes.Schemes[static_cast<std::size_t>(c.Colour)];
        // The scheme is painted onto the shared materials themselves, so they are read directly
        // here and not through an object in the level.
        EXPECT_EQ(_cylinder.GetColor(engine::Props::BaseColor), scheme.Cyllinder);
        EXPECT_EQ(_obstacle.GetColor(engine::Props::BaseColor), scheme.Obstacles);
        EXPECT_EQ(_cubes.GetColor(engine::Props::BaseColor), scheme.Cubes);
        EXPECT_EQ(_trailMaterial.GetColor(engine::Props::BaseColor), scheme.Trail);
        EXPECT_EQ(_water.GetColor(engine::Props::BaseColor), scheme.Water);
    }
}

TEST_F(LevelSetupTest, OnlyTheFirstLevelHasTheTutorialOverTheScene) {
    // Level 0 comes first on purpose: an overlay left on the rig's template by it would turn up in
    // the checks for levels 1 and 7.
    for (int level : {0, 1, 7}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        game::Progress::SetCurrentLevel(level);
        StartLevel();
        if (level != 0) {
            EXPECT_FALSE(gameData.Tutorial.IsSet());
            EXPECT_TRUE(gameData.CameraStaff->Camera->Overlays.empty());
            continue;
        }
        ASSERT_TRUE(gameData.Tutorial);
        EXPECT_TRUE(_rig.Root->GetComponent<engine::Camera>()->Overlays.empty()) << "only the level's copy has it";
        EXPECT_TRUE(gameData.Tutorial->GetSceneObject().ActiveSelf());
        ASSERT_EQ(gameData.CameraStaff->Camera->Overlays.size(), 1u);
        // The overlay must be the camera of the tutorial made for this level, not the one on the
        // tutorial's template.
        EXPECT_EQ(gameData.CameraStaff->Camera->Overlays[0].Get(), gameData.Tutorial->Camera.Get());
    }
}

TEST_F(LevelSetupTest, TheStoredSoundSwitchSetsTheVolumeAtSetUp) {
    for (bool on : {false, true}) {
        game::Progress::SetMusicOn(on);
        // Half volume is neither of the expected results, so the check passes only if set-up
        // really wrote the volume, to 0 or to 1.
        engine::AudioListener::SetVolume(0.5f);
        TearDown();
        SetUp();
        game::Progress::SetMusicOn(on);
        engine::AudioListener::SetVolume(0.5f);
        // No frame is run here: the volume has to be right once the system has been initialised.
        Build<game::InitializeSystem>();
        EXPECT_EQ(engine::AudioListener::GetVolume(), on ? 1.0f : 0.0f);
    }
}

TEST_F(LevelSetupTest, TwoSpawnEventsInOneFrameLeaveOnlyTheSecondCharacter) {
    StartLevel();
    // A weak reference taken while the first character lives: a pointer would dangle once it goes.
    const engine::Ref<game::PlayerView> first(Player());
    ASSERT_TRUE(first);
    // Both requests wait for the same run, with indices into the character list. Second is made
    // and then replaced by Third within that run, so the code cannot count on a frame passing
    // between two spawns.
    world->NewEntity().Get<game::SpawnPlayerEvent>().value = 1;
    world->NewEntity().Get<game::SpawnPlayerEvent>().value = 2;
    Frame();
    EngineFrames(1);  // the replaced characters' objects go at the end of the frame

    EXPECT_EQ(Count<game::PlayerRef>(), 1);
    EXPECT_EQ(Count<game::SpawnPlayerEvent>(), 0);
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->GetSceneObject().Name, "Third");
    EXPECT_FALSE(first) << "the level's first character is gone";
    // Objects are counted as well as entities, because a replaced character's entity could be gone
    // while its object stayed in the scene.
    int views = 0;
    for (auto& o : engine::Runtime::Get().ActiveScene().Objects())
        if (o->GetComponent<game::PlayerView>()) ++views;
    EXPECT_EQ(views, 1);
    // The rig and the preview survive every swap, under the character that stays.
    ASSERT_TRUE(gameData.CameraStaff);
    // The rig hangs under the character, so each swap has to move it to the new one before the old
    // object is destroyed, or it would go with its parent. The same holds for the preview and the
    // trail.
    EXPECT_EQ(gameData.CameraStaff->CameraTransform->Parent(), &Player()->GetTransform());
    ASSERT_TRUE(gameData.Preview);
    EXPECT_EQ(gameData.Preview->GetTransform().Parent(), &Player()->GetTransform());
    EXPECT_EQ(gameData.Trail->GetTransform().Parent(), &Player()->GetTransform());
    EXPECT_EQ(gameData.Preset, &_presets.Presets[0]);
}

// Only the distance from the axis counts: a start at height -4 gives radius 4, and the angle is
// still 90 degrees, not the opposite side.
TEST_F(LevelSetupTest, AStartBelowTheAxisStillGivesAPositiveRadius) {
    sceneData->StartPosition->SetPosition({0, -4, 2});
    StartLevel();
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(Player()->Entity.Get<game::Polar>().Radius, 4.0f);
    EXPECT_EQ(Player()->Entity.Get<game::Polar>().Angle, 90.0f);
}

TEST_F(LevelSetupTest, ALevelWithoutCharactersConsumesTheRequestAndMakesNone) {
    // With no characters there is no valid index to wrap a stored one into. The request must still
    // be consumed, or it would be waiting again on the next run.
    configuration.Players.clear();
    StartLevel();
    EXPECT_EQ(Count<game::PlayerRef>(), 0);
    EXPECT_EQ(Count<game::SpawnPlayerEvent>(), 0);
    EXPECT_EQ(gameData.State, game::States::BeforeStart) << "the rest of the frame still ran";
}

// The backdrop is a square as large as the longer side of the view, so it covers both directions.
// At 60 degrees and distance 100 the view is about 115.5 high. A 16:9 screen is wider, so the side
// becomes about 205.3, while tall and square screens keep the height.
TEST_F(LevelSetupTest, TheBackdropCoversTheViewWhateverTheScreenShape) {
    struct Case {
        float Aspect;
        bool SideIsHeight;
    };
    for (const Case c : {Case{540.0f / 960.0f, true}, Case{1.0f, true}, Case{16.0f / 9.0f, false}}) {
        SCOPED_TRACE(c.Aspect);
        engine::SceneObject& eye = Object("Eye");
        auto& camera = eye.AddComponent<engine::Camera>();
        // The backdrop stands one unit inside the far plane, at 100 for a far clip of 101, so that
        // it is not clipped away.
        camera.FarClip = 101;
        camera.FieldOfView = 60;
        camera.AspectOverride = c.Aspect;
        engine::SceneObject& sky = Object("Sky", {}, &eye.GetTransform());
        game::FinalPlane::Scale(sky.GetTransform(), camera);
        // The field of view is the full vertical angle, so half of it, 30 degrees, gives half the
        // height.
        const float height = 2 * 100 * std::tan(glm::radians(30.0f));
        const float side = c.SideIsHeight ? height : height * c.Aspect;
        EXPECT_EQ(sky.GetTransform().LocalPosition(), glm::vec3(0, 0, 100));
        EXPECT_NEAR(sky.GetTransform().LocalScale().x, side, 1e-3f);
        EXPECT_NEAR(sky.GetTransform().LocalScale().y, side, 1e-3f);
        EXPECT_EQ(sky.GetTransform().LocalScale().z, 0.0f);
    }
}

// Every bullet ends in a puff, and on a crowded stretch the whole pool can end within one puff's
// play: each puff has an idle copy for every bullet the character can have in flight, made with the
// level, so none is copied in the middle of a run. The other effects keep the configured count.
TEST_F(LevelSetupTest, EachBulletPuffHasACopyForEveryBulletInFlight) {
    engine::Template bullet = MakeTemplate("Bullet");
    // Bullets that live one second, fired five volleys a second from two guns, come to ten in the
    // air at once, well above the three configured copies.
    bullet.Root->AddComponent<game::BulletView>().LifeTime = 1;
    game::BalanceAsset rate;
    rate.Value = {5};  // a volley every 0.2 s
    configuration.Bullet = &bullet;
    configuration.RateOfFireBalance = &rate;
    // The guns are added to the character's template before the level starts, so the spawned copy
    // has two shoot points.
    auto& view = *character.Root->GetComponent<game::PlayerView>();
    for (const char* gun : {"LeftGun", "RightGun"})
        view.ShootPoint.push_back(
            &character.Storage->CreateObject(gun, &character.Root->GetTransform()).GetTransform());
    engine::Template autoDestroy = MakeTemplate("Fizzle"), hit1 = MakeTemplate("Hit1"), hit2 = MakeTemplate("Hit2"),
                     coin = MakeTemplate("Sparkle");
    configuration.BulletAutoDestroy = &autoDestroy;
    configuration.BulletHit1 = &hit1;
    configuration.BulletHit2 = &hit2;
    configuration.CollectCoinEffect = &coin;
    configuration.PrewarmedEffects = 3;

    StartLevel();
    const int inFlight = game::Helper::BulletsInFlight(2, 5, 1);
    // If the bullet count were no larger than the configured one, the checks below could not tell
    // which of the two sized the pools.
    ASSERT_GT(inFlight, configuration.PrewarmedEffects);
    EXPECT_EQ(Count<game::Bullet>(), inFlight);
    // Looking up with at() throws if a puff was not prewarmed at all, so a missing pool fails the
    // test as surely as one of the wrong size.
    for (const engine::Template* puff : {&autoDestroy, &hit1, &hit2})
        EXPECT_EQ(game::Helper::Cached().at(puff)->size(), static_cast<size_t>(inFlight)) << puff->Root->Name;
    EXPECT_EQ(game::Helper::Cached().at(&coin)->size(), 3u);
}

}  // namespace
}  // namespace core_test
