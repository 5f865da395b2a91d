// The shipped cast and colour schemes, loaded from the real assets: every character is playable
// through its driver (its clips name parts it has), the characters are built from their own
// materials and icons, and every scheme can colour a level. With GL at hand, the line-up and a
// character mid-jump are drawn for the README (see screenshot_dir.h).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/render_module.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_module.h"
#include "game/core/configuration.h"
#include "game/level/game_types.h"
#include "game/presentation/character_animation.h"
#include "screenshot_dir.h"

namespace game {
namespace {

// Fixture that gives each test a fresh runtime, the loaded assets and the configuration. Spawn
// makes a live character from the configuration and Frames advances it; Pose and Change then
// measure whether its parts have turned, and Materials tells what it is made of.
class CastTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp, so the component types are known before LoadAll reads
    // assets that use them.
    static void SetUpTestSuite() { RegisterAllTypes(); }
    // A failed ASSERT here keeps the test body from running, which is why the tests use Config
    // without checking it again.
    void SetUp() override {
        engine::ProcessState::ResetAll();
        // Added after the reset so that it belongs to the fresh runtime; Frames relies on it to
        // advance the clips.
        engine::Runtime::Get().AddModule(&engine::AnimModule::Instance());
        ASSERT_TRUE(engine::AssetDatabase::Get().LoadAll(SPINSHOT_ASSETS_DIR))
            << ::testing::PrintToString(engine::AssetDatabase::Get().Errors());
        Config = engine::AssetDatabase::Get().Find<Configuration>("configuration");
        ASSERT_NE(Config, nullptr);
    }
    // State is reset before the assets are cleared, because spawned objects still refer to
    // materials and clips in the database. Config points into that database too and must not be
    // used after this.
    void TearDown() override {
        engine::ProcessState::ResetAll();
        engine::AssetDatabase::Get().Clear();
    }
    // At the default step 30 frames make one simulated second.
    static void Frames(int n, float dt = 1.0f / 30) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }
    // Clones the character's root, with yaw in degrees about Y. The index must be in range and the
    // root must carry a PlayerView, as neither is checked here. The returned reference lasts only
    // as long as the clone, so callers drop it once they destroy the object.
    PlayerView& Spawn(size_t index, const glm::vec3& at = {0, 0, 0}, float yaw = 0) {
        engine::SceneObject& copy =
            engine::Instantiate(*Config->Players[index]->Root, at, glm::quat(glm::radians(glm::vec3(0, yaw, 0))));
        return *copy.GetComponent<PlayerView>();
    }
    // Every renderer below `root` with its material's name.
    static std::set<std::string> Materials(engine::Transform& root) {
        // Being a set, it counts a material used on several parts once; renderers without a
        // material add nothing.
        std::set<std::string> names;
        for (auto* r : root.GetSceneObject().GetComponentsInChildren<engine::MeshRenderer>())
            if (r->SharedMaterial()) names.insert(r->SharedMaterial()->AssetName);
        return names;
    }
    // The local pose of every part below the skin, to see that an animation moves the figure.
    static std::vector<glm::quat> Pose(engine::Transform& skin) {
        // Entries are matched by index later, so two poses are comparable only while the hierarchy
        // below the skin stays the same. Only rotations are recorded: a clip that merely shifts or
        // scales parts would not show.
        std::vector<glm::quat> pose;
        for (auto* t : skin.GetSceneObject().GetComponentsInChildren<engine::Transform>())
            pose.push_back(t->LocalRotation());
        return pose;
    }
    // Returns the largest turn of any single part as 1 - |dot|, which is 0 for equal rotations and
    // 1 - cos(half the angle) otherwise. The tests' limit of 1e-3 is therefore a turn of about 5
    // degrees. Empty poses give 0, which fails those tests.
    static float Change(const std::vector<glm::quat>& a, const std::vector<glm::quat>& b) {
        float d = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, 1 - std::abs(glm::dot(a[i], b[i])));
        return d;
    }

    Configuration* Config = nullptr;
};

TEST_F(CastTest, EveryCharacterIsPlayableThroughItsDriverAndBuiltOfItsOwnParts) {
    ASSERT_GE(Config->Players.size(), 6u);
    // Both sets are filled across the whole loop, so a failed insert means that an earlier
    // character already uses that icon or material.
    std::set<std::string> icons, figures;
    int animators = 0, aliens = 0;
    for (size_t i = 0; i < Config->Players.size(); ++i) {
        ASSERT_TRUE(Config->Players[i] && Config->Players[i]->Root);
        SCOPED_TRACE(Config->Players[i]->Root->Name);
        PlayerView& view = Spawn(i);
        ASSERT_TRUE(view.Skin);
        ASSERT_TRUE(view.Animation);
        // The cast gives null for a missing icon as well as for an asset that is no image source,
        // so one check covers both.
        const auto* icon = dynamic_cast<const engine::ImageSource*>(view.Icon);
        ASSERT_TRUE(icon && icon->GetImage());
        EXPECT_TRUE(icons.insert(view.Icon->AssetName).second) << "an icon of its own";
        ASSERT_FALSE(view.Guns.empty());
        // Guns and shoot points are parallel lists paired by index; equal sizes must be
        // established before the loop below reads both with one g.
        ASSERT_EQ(view.ShootPoint.size(), view.Guns.size());
        for (size_t g = 0; g < view.Guns.size(); ++g) {
            ASSERT_TRUE(view.Guns[g] && view.ShootPoint[g]);
            EXPECT_EQ(view.ShootPoint[g]->Parent(), &view.Guns[g]->GetTransform()) << "bullets leave the gun";
        }

        // Its own materials: no character is another one recoloured (the shadow is everyone's).
        std::set<std::string> own = Materials(view.Skin->GetTransform());
        for (const std::string& m : own)
            EXPECT_TRUE(figures.insert(m).second) << m << " is another character's material too";
        EXPECT_GE(own.size(), 4u);

        // Every clip the driver can reach moves parts the figure has.
        std::vector<const engine::AnimationClip*> clips;
        // The two kinds of driver keep their clips in different places, a controller's states or a
        // ClipPlayer's named list. Each branch gathers them into clips so that the track check
        // below is shared.
        if (auto* animator = dynamic_cast<AnimatorAnimationData*>(view.Animation.Get())) {
            ++animators;
            ASSERT_TRUE(animator->Animator && animator->Animator->Controller);
            for (const auto& state : animator->Animator->Controller->States) clips.push_back(state.Clip);
            // The parameter names are data held by the driver, so a misspelt one would go
            // unnoticed by the compiler; a negative index means the controller has no such
            // parameter.
            for (const std::string* name : {&animator->SurfBool, &animator->RunningBool, &animator->WinTrigger,
                                            &animator->DeathTrigger, &animator->JumpTrigger, &animator->JumpTriggerEnd})
                EXPECT_GE(animator->Animator->Controller->ParameterIndex(*name), 0) << *name;
        } else if (dynamic_cast<AlienAnimationData*>(view.Animation.Get())) {
            ++aliens;
            auto* player = view.Animation->GetSceneObject().GetComponent<engine::ClipPlayer>();
            ASSERT_NE(player, nullptr);
            for (const char* name : {AlienAnimationData::Idle, AlienAnimationData::Angry, AlienAnimationData::Smile,
                                     AlienAnimationData::Death, AlienAnimationData::Jawn, AlienAnimationData::Scout,
                                     AlienAnimationData::Hit}) {
                const engine::AnimationClip* clip = nullptr;
                for (const auto& e : player->Clips)
                    if (e.Name == name) clip = e.Clip;
                // This check does not stop the test, so every missing name is reported before the
                // null pushed below ends it at the ASSERT in the track loop.
                EXPECT_NE(clip, nullptr) << name;
                clips.push_back(clip);
            }
        } else {
            ADD_FAILURE() << "a driver of neither kind";
        }
        for (const engine::AnimationClip* clip : clips) {
            ASSERT_NE(clip, nullptr);
            // Track paths are resolved from the object that carries the driver. An empty path
            // names no child, so it passes without a search.
            for (const auto& track : clip->Tracks)
                EXPECT_TRUE(track.Path.empty() || view.Animation->GetTransform().Find(track.Path))
                    << clip->AssetName << " moves a part the figure lacks: " << track.Path;
        }

        // Played as the game plays it: idle, running, dead; each visibly moves the figure.
        Frames(2);
        engine::Transform& skin = view.Skin->GetTransform();
        // The poses are compared in sequence, idle with running and running with dead, so each
        // change is measured against the state just before it.
        const auto idle = Pose(skin);
        view.Animation->SetRunning(true);
        Frames(8);
        const auto running = Pose(skin);
        EXPECT_GT(Change(idle, running), 1e-3f) << "running shows";
        view.Animation->PlayDeath();
        Frames(30);
        EXPECT_GT(Change(running, Pose(skin)), 1e-3f) << "dying shows";
        view.HideGuns();
        for (const auto& gun : view.Guns) EXPECT_FALSE(gun->ActiveSelf());
        // The frame that follows lets the destruction finish before the next character is spawned;
        // view and skin must not be touched after it.
        engine::Destroy(view.GetSceneObject());
        Frames(1);
    }
    // Without these two counts, a cast made up of one kind alone would pass and leave the other
    // branch untested.
    EXPECT_GE(animators, 1);
    EXPECT_GE(aliens, 1);
}

TEST_F(CastTest, AnAnimatorCharacterJumpsAndLandsInTheFinalesTime) {
    for (size_t i = 0; i < Config->Players.size(); ++i) {
        PlayerView& view = Spawn(i);
        // Characters with another driver have no state names to check, so they are removed and
        // skipped.
        auto* driver = dynamic_cast<AnimatorAnimationData*>(view.Animation.Get());
        if (!driver) {
            engine::Destroy(view.GetSceneObject());
            continue;
        }
        SCOPED_TRACE(view.GetSceneObject().Name);
        Frames(2);
        driver->SetRunning(true);
        Frames(3);
        driver->PlayJump(Config->JumpDuration);
        Frames(3);
        EXPECT_EQ(driver->Animator->CurrentStateName(), "Jump");
        // Landing starts LandingTime before the jump ends.
        const float landing = std::max(0.1f, Config->JumpDuration - driver->LandingTime);
        // With a landing of 0.5 s this runs 15 + 3 = 18 frames. Together with the 3 frames since
        // PlayJump, the check comes about 6 frames, or 0.2 s, after landing begins, which leaves
        // time for the change of state. The 0.1 s floor keeps the count positive when LandingTime
        // exceeds the jump.
        Frames(static_cast<int>(landing * 30) + 3);
        EXPECT_NE(driver->Animator->CurrentStateName(), "Jump");
        // Win is triggered only once the jump state has been left, so this also shows that landing
        // leads to a state from which the win can start.
        driver->PlayWin();
        Frames(2);
        EXPECT_EQ(driver->Animator->CurrentStateName(), "Win");
        engine::Destroy(view.GetSceneObject());
        Frames(1);
    }
}

TEST_F(CastTest, EverySchemeColoursALevelAndTheyDifferFromOneAnother) {
    const ColorSchemes* schemes = Config->ColorSchemes;
    ASSERT_NE(schemes, nullptr);
    ASSERT_GE(schemes->Schemes.size(), 5u);
    for (const auto* list : {&schemes->CylinderMaterial, &schemes->ObstacleMaterial, &schemes->CubesMaterial,
                             &schemes->TrailMaterial, &schemes->WaterMaterial}) {
        ASSERT_FALSE(list->empty());
        for (const engine::Material* m : *list) EXPECT_NE(m, nullptr);
    }
    std::set<std::string> skies;
    // Each entry is the track colour and the water colour as six floats, so two schemes may share
    // one of the colours as long as the other differs.
    std::set<std::vector<float>> tracks;
    for (const auto& scheme : schemes->Schemes) {
        const auto* sky = dynamic_cast<const engine::ImageSource*>(scheme.Skybox);
        ASSERT_TRUE(sky && sky->GetImage());
        skies.insert(scheme.Skybox->AssetName);
        tracks.insert({scheme.Cyllinder.r, scheme.Cyllinder.g, scheme.Cyllinder.b, scheme.Water.r, scheme.Water.g,
                       scheme.Water.b});
        // An alpha of 0 would make the tint invisible, so every colour of the scheme needs one
        // above it.
        for (const glm::vec4& c : {scheme.Cyllinder, scheme.Obstacles, scheme.Cubes, scheme.Trail, scheme.Water})
            EXPECT_GT(c.a, 0.0f) << "a visible tint";
    }
    // A set drops duplicates, so its size equals the number of schemes only if no two share an
    // entry.
    EXPECT_EQ(skies.size(), schemes->Schemes.size()) << "a sky of its own for each scheme";
    EXPECT_EQ(tracks.size(), schemes->Schemes.size()) << "a track and water of their own";
}

TEST_F(CastTest, TheLineUpAndAJumpDrawForTheReadme) {
    engine::RenderOptions options;
    options.Width = 960;
    options.Height = 540;
    options.Hidden = true;
    options.Vsync = false;
    std::string error;
    auto render = engine::RenderModule::Create(options, error);
    // A machine without GL skips this test instead of failing it; the other tests in the fixture
    // need no renderer.
    if (!render) GTEST_SKIP() << "no GL here: " << error;
    engine::Runtime::Get().AddModule(render.get());

    engine::Scene& scene = engine::Runtime::Get().ActiveScene();
    engine::SceneObject& eye = scene.CreateObject("Camera");
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.FieldOfView = 34;
    camera.FarClip = 80;
    camera.FogStart = 0.9f;
    camera.ClearColor = {0.62f, 0.80f, 1.0f, 1};
    // Tilted down 9 degrees from 9.5 units away, the view centre falls from height 2.4 to about
    // 0.9 at the line-up, so the figures sit near the middle of the picture.
    eye.GetTransform().SetPositionAndRotation({0, 2.4f, -9.5f}, glm::quat(glm::radians(glm::vec3(9, 0, 0))));
    engine::SceneObject& sun = scene.CreateObject("Sun");
    sun.AddComponent<engine::Light>();
    sun.GetTransform().SetRotation(glm::quat(glm::radians(glm::vec3(50, -30, 0))));
    engine::SceneObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetLocalScale({30, 1, 30});
    auto& floorRenderer = floor.AddComponent<engine::MeshRenderer>();
    floorRenderer.SetMesh("plane");
    floorRenderer.SetSharedMaterial(engine::AssetDatabase::Get().Find<engine::Material>("materials/Track"));

    std::vector<PlayerView*> cast;
    const size_t n = Config->Players.size();
    for (size_t i = 0; i < n; ++i) {
        // Centres the row on x 0 for any cast size: six characters stand from -3.625 to 3.625 in
        // steps of 1.45.
        const float x = (static_cast<float>(i) - (static_cast<float>(n) - 1) / 2) * 1.45f;
        cast.push_back(&Spawn(i, {x, 0, 0}, 180 - x * 3));  // facing the camera, turned a little inwards
    }
    // Lets the idle animation run for two thirds of a second, so the figures are drawn in an
    // animated pose.
    Frames(20);
    const std::filesystem::path dir = ScreenshotDir();
    ASSERT_TRUE(render->Screenshot((dir / "characters.png").string()));

    // Mid-jump: the character rises along the arc the finale gives it while its jump plays.
    for (PlayerView* v : cast) v->GetSceneObject().SetActive(false);
    // Takes the third character, or the last one in a smaller cast.
    PlayerView& jumper = *cast[std::min<size_t>(2, n - 1)];
    jumper.GetSceneObject().SetActive(true);
    jumper.GetTransform().SetPosition({0, 0, 0});
    jumper.GetTransform().SetRotation(glm::quat(glm::radians(glm::vec3(0, 150, 0))));
    jumper.Animation->SetRunning(true);
    Frames(10);
    jumper.Animation->PlayJump(Config->JumpDuration);
    const int frames = 9;
    for (int i = 1; i <= frames; ++i) {
        // The divisor 2.2 ends the loop before the top of the arc: the ninth frame has u = 9 /
        // 19.8, about 0.45, and a height of about 0.89 out of a possible 0.9 at u = 0.5.
        const float u = static_cast<float>(i) / (frames * 2.2f);
        // Only the skin is lifted, while the character's root stays on the floor. The position is
        // set before the frame runs, so the last frame shows the last height.
        jumper.Skin->GetTransform().SetLocalPosition({0, 4.0f * u * (1 - u) * 0.9f, 0});
        Frames(1);
    }
    ASSERT_TRUE(render->Screenshot((dir / "character_jump.png").string()));
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    ASSERT_TRUE(render->ReadFrame(rgba, size));
    EXPECT_GT(size.x, 0);
}

}  // namespace
}  // namespace game
