// The two animation drivers of a character. The animator driver: the five operations reach the
// animator's parameters by the names set on the template, and a jump lands by itself. The alien
// driver: the operations cross-fade the named clips of its clip player and switch its trail.
// And PlayerView.HideGuns, which the final jump uses.
#include "game/presentation/character_animation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_module.h"
#include "engine/anim/clip.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace game {
namespace {

// Puts an animator and the driver under test on one object and joins them by hand-set parameter
// names, so a test calls the driver and reads the result from the animator. The table tests call
// SetUp again for each row to start from a newly built object.
class AnimatorDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Runtime::Get().AddModule(&engine::AnimModule::Instance());
        using T = engine::AnimatorParameterType;
        // Deliberately unlike the parameter names of the shipped runner: the driver must use the
        // names it is given.
        for (auto [name, type] : {std::pair{"OnCubes", T::Bool},
                                  {"Go", T::Bool},
                                  {"Yay", T::Trigger},
                                  {"Oof", T::Trigger},
                                  {"Hop", T::Trigger},
                                  {"Down", T::Trigger}})
            _controller.Parameters.push_back({name, type, 0});
        // The controller gets no transitions, so nothing uses up a trigger once it is set and a
        // test can still read it some frames later.
        _controller.States.push_back({"Pose", nullptr, 1});
        engine::SceneObject& skin = engine::Runtime::Get().ActiveScene().CreateObject("Skin");
        _animator = &skin.AddComponent<engine::Animator>();
        _animator->Controller = &_controller;
        _driver = &skin.AddComponent<AnimatorAnimationData>();
        _driver->Animator = _animator;
        _driver->SurfBool = "OnCubes";
        _driver->RunningBool = "Go";
        _driver->WinTrigger = "Yay";
        _driver->DeathTrigger = "Oof";
        _driver->JumpTrigger = "Hop";
        _driver->JumpTriggerEnd = "Down";
        Frames(1, 0.02f);
    }
    // The animator holds a pointer to _controller, a member of this fixture, so the runtime is
    // reset here, before the fixture's members are destroyed.
    void TearDown() override { engine::ProcessState::ResetAll(); }

    static void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }

    engine::AnimatorController _controller;
    engine::Animator* _animator = nullptr;
    AnimatorAnimationData* _driver = nullptr;
};

// Calls one operation on a fresh driver per row and reads the animator with no frame in between,
// so each operation has to write its parameter at once, not at the next update. Every row but the
// one that stops running also checks a neighbouring parameter, which catches two names being
// swapped.
TEST_F(AnimatorDriverTest, EachOperationSetsTheParameterNamedOnTheTemplate) {
    struct Case {
        const char* Name;
        std::function<void(AnimatorAnimationData&)> Call;
        std::function<bool(const engine::Animator&)> Expect;
    };
    const Case cases[] = {
        {"running", [](auto& d) { d.SetRunning(true); },
         [](auto& a) { return a.GetBool("Go") && !a.GetBool("OnCubes"); }},
        {"running stops",
         [](auto& d) {
             // Switched on first because the parameter starts at 0: SetRunning(false) alone would
             // pass even if it did nothing.
             d.SetRunning(true);
             d.SetRunning(false);
         },
         [](auto& a) { return !a.GetBool("Go"); }},
        {"on cubes", [](auto& d) { d.SetHasTaken(true); },
         [](auto& a) { return a.GetBool("OnCubes") && !a.GetBool("Go"); }},
        {"win", [](auto& d) { d.PlayWin(); }, [](auto& a) { return a.IsTriggerSet("Yay") && !a.IsTriggerSet("Oof"); }},
        {"death", [](auto& d) { d.PlayDeath(); },
         [](auto& a) { return a.IsTriggerSet("Oof") && !a.IsTriggerSet("Yay"); }},
        {"jump", [](auto& d) { d.PlayJump(2); },
         [](auto& a) { return a.IsTriggerSet("Hop") && !a.IsTriggerSet("Down"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows must not share a driver: the trigger set by the win row would still be set in the
        // death row, which requires it to be unset.
        SetUp();
        c.Call(*_driver);
        EXPECT_TRUE(c.Expect(*_animator));
    }
}

TEST_F(AnimatorDriverTest, AJumpLandsItsLandingTimeBeforeItEndsButNeverSoonerThanATenthOfASecond) {
    struct Case {
        float JumpTime;
        float LandingTime;
        int FramesBefore;  // 0.05 s frames after which the landing has not come yet
    };
    const Case cases[] = {
        {2.0f, 0.2f, 35},  // lands at 1.8 s
        {1.2f, 0.5f, 13},  // lands at 0.7 s
        {0.25f, 0.2f, 1},  // too short: lands at 0.1 s
        {0.0f, 0.2f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "jump " << c.JumpTime << " s, landing " << c.LandingTime << " s");
        SetUp();
        _driver->LandingTime = c.LandingTime;
        _driver->PlayJump(c.JumpTime);
        Frames(c.FramesBefore, 0.05f);
        EXPECT_FALSE(_animator->IsTriggerSet("Down"));
        // Two frames, not one: the first only reaches the landing moment, where rounding of the
        // summed frame times could decide either way, and the second is clearly past it. For the
        // first row that is 1.80 s and then 1.85 s.
        Frames(2, 0.05f);
        EXPECT_TRUE(_animator->IsTriggerSet("Down"));
    }
}

// _animator still lives on the same object and is only unhooked from the driver, so the checks on
// it also show that the driver doesn't look for an animator by itself.
TEST_F(AnimatorDriverTest, WithoutAnAnimatorEveryCallIsIgnored) {
    _driver->Animator = nullptr;
    _driver->SetRunning(true);
    _driver->SetHasTaken(true);
    _driver->PlayWin();
    _driver->PlayDeath();
    _driver->PlayJump(0.3f);
    Frames(20, 0.05f);
    for (const char* name : {"Go", "OnCubes"}) EXPECT_FALSE(_animator->GetBool(name)) << name;
    for (const char* name : {"Yay", "Oof", "Hop", "Down"}) EXPECT_FALSE(_animator->IsTriggerSet(name)) << name;
}

// The driver is given an animator on another object, so that one can be destroyed while the driver
// lives on with a landing still due.
TEST_F(AnimatorDriverTest, ALandingDueAfterTheAnimatorWentDoesNothing) {
    engine::SceneObject& other = engine::Runtime::Get().ActiveScene().CreateObject("Other");
    auto& animator = other.AddComponent<engine::Animator>();
    animator.Controller = &_controller;
    _driver->Animator = &animator;
    Frames(1, 0.02f);
    _driver->PlayJump(0.5f);
    engine::Destroy(other);
    // Covers 1 s, so the landing of the 0.5 s jump falls due after the animator has gone; the
    // driver has to notice that and not use it.
    Frames(20, 0.05f);
    EXPECT_FALSE(_driver->Animator);
}

// An alien with every clip its driver names, each a one-key pose of a "Head" part, and a trail.
class AlienDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessState::ResetAll();
        engine::Runtime::Get().AddModule(&engine::AnimModule::Instance());
        for (const char* name :
             {AlienAnimationData::Idle, AlienAnimationData::Angry, AlienAnimationData::Smile, AlienAnimationData::Death,
              AlienAnimationData::Jawn, AlienAnimationData::Scout, AlienAnimationData::Hit}) {
            // The player is given raw pointers to these clips. Holding each one by unique_ptr
            // keeps its address fixed when the vector grows.
            auto& clip = _clips.emplace_back(std::make_unique<engine::AnimationClip>());
            clip->AssetName = name;
            clip->Tracks.push_back({"Head", engine::ClipProperty::Position, {{0, glm::vec3(0, 1, 0)}}});
        }
        engine::Scene& scene = engine::Runtime::Get().ActiveScene();
        engine::SceneObject& alien = scene.CreateObject("Alien");
        scene.CreateObject("Head", &alien.GetTransform());
        _trail = &scene.CreateObject("Trail", &alien.GetTransform());
        _trail->SetActive(false);
        _player = &alien.AddComponent<engine::ClipPlayer>();
        // The clips must be in place before the first frame below, in which the driver starts and
        // plays its idle clip.
        for (auto& clip : _clips) _player->Clips.push_back({clip->AssetName, clip.get()});
        _driver = &alien.AddComponent<AlienAnimationData>();
        _driver->Trail = _trail;
        engine::Runtime::Get().Frame(0.02f);
    }
    void TearDown() override { engine::ProcessState::ResetAll(); }

    std::vector<std::unique_ptr<engine::AnimationClip>> _clips;
    engine::SceneObject* _trail = nullptr;
    engine::ClipPlayer* _player = nullptr;
    AlienAnimationData* _driver = nullptr;
};

TEST_F(AlienDriverTest, StartsIdleAtOnceAndEachOperationCrossFadesItsClip) {
    EXPECT_FLOAT_EQ(_player->Weight("idleCasual"), 1.0f);  // no fade at the start

    struct Case {
        const char* Name;
        std::function<void(AlienAnimationData&)> Call;
        const char* Clip;
        float Fade;  // seconds the clip takes to full weight
        // SetUp hides the trail, so a false here shows only that the operation doesn't switch it
        // on; hiding a visible trail is tested with PlayWin further down.
        bool TrailOn;
    };
    const Case cases[] = {
        {"running", [](auto& d) { d.SetRunning(true); }, "angry", 0.3f, true},
        {"stops running", [](auto& d) { d.SetRunning(false); }, "idleCasual", 0.3f, false},
        {"win", [](auto& d) { d.PlayWin(); }, "smile", 0.3f, false},
        {"death", [](auto& d) { d.PlayDeath(); }, "death", 0.3f, false},
        {"idle", [](auto& d) { d.DoIdle(); }, "idleCasual", 0.3f, false},
        {"jawn", [](auto& d) { d.DoJawn(); }, "jawn", 0.3f, false},
        {"angry", [](auto& d) { d.DoAngry(); }, "angry", 0.3f, false},
        {"scout", [](auto& d) { d.DoScout(); }, "scout", 0.3f, false},
        {"hit", [](auto& d) { d.DoHit(); }, "hit", 0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        if (std::string(c.Clip) == "idleCasual") {  // leave the idle pose first, so the fade back shows
            _player->Play("scout");
        }
        c.Call(*_driver);
        // Half the fade must give half the weight: 0.15 s of 0.3 s, or 0.1 s of 0.2 s for the hit
        // clip. A hit fading over 0.3 s would stand at 0.33 and fail.
        engine::Runtime::Get().Frame(c.Fade / 2);
        EXPECT_NEAR(_player->Weight(c.Clip), 0.5f, 1e-3f);
        engine::Runtime::Get().Frame(c.Fade / 2 + 0.01f);
        EXPECT_FLOAT_EQ(_player->Weight(c.Clip), 1.0f);
        EXPECT_EQ(_trail->ActiveSelf(), c.TrailOn);
    }
}

TEST_F(AlienDriverTest, RunningTwiceKeepsFadingToAngryWithTheTrailOn) {
    _driver->SetRunning(true);
    engine::Runtime::Get().Frame(0.15f);
    _driver->SetRunning(true);  // the clip already fading in keeps its time and its fade
    engine::Runtime::Get().Frame(0.1f);
    // 0.15 s and 0.1 s add up to 0.25 s of the 0.3 s fade, about 0.83. Had the second SetRunning
    // restarted the fade, only 0.1 s would count, about 0.33.
    EXPECT_NEAR(_player->Weight("angry"), 0.25f / 0.3f, 1e-3f);
    engine::Runtime::Get().Frame(0.1f);
    EXPECT_FLOAT_EQ(_player->Weight("angry"), 1.0f);
    EXPECT_FALSE(_player->IsPlaying("idleCasual"));
    EXPECT_TRUE(_trail->ActiveSelf());
}

TEST_F(AlienDriverTest, WinHidesTheTrailAndAJumpChangesNothing) {
    _driver->SetRunning(true);
    engine::Runtime::Get().Frame(0.5f);
    _driver->SetHasTaken(true);
    _driver->PlayJump(2);
    // Longer than the 0.3 s fades, so a cross-fade wrongly started by either call would have
    // pulled angry below full weight by now.
    engine::Runtime::Get().Frame(0.5f);
    EXPECT_FLOAT_EQ(_player->Weight("angry"), 1.0f);
    EXPECT_TRUE(_trail->ActiveSelf());
    _driver->PlayWin();
    EXPECT_FALSE(_trail->ActiveSelf());
}

TEST_F(AlienDriverTest, WithoutAClipPlayerOnlyTheTrailAnswers) {
    engine::SceneObject& bare = engine::Runtime::Get().ActiveScene().CreateObject("Bare");
    auto& driver = bare.AddComponent<AlienAnimationData>();
    driver.Trail = _trail;
    engine::Runtime::Get().Frame(0.02f);
    driver.SetRunning(true);
    driver.PlayDeath();
    driver.DoHit();
    EXPECT_TRUE(_trail->ActiveSelf());
    EXPECT_FLOAT_EQ(_player->Weight("idleCasual"), 1.0f);  // the other alien's player is not borrowed
}

// The destroyed gun sits between the two live ones, so HideGuns has to step over it and go on to
// reach the right gun. The frame after Destroy lets the removal take effect first.
TEST(PlayerViewTest, HideGunsDeactivatesEveryGunAndSkipsOnesAlreadyGone) {
    engine::ProcessState::ResetAll();
    engine::Scene& scene = engine::Runtime::Get().ActiveScene();
    engine::SceneObject& body = scene.CreateObject("Body");
    auto& view = body.AddComponent<PlayerView>();
    engine::SceneObject& left = scene.CreateObject("GunL", &body.GetTransform());
    engine::SceneObject& right = scene.CreateObject("GunR", &body.GetTransform());
    engine::SceneObject& lost = scene.CreateObject("GunLost", &body.GetTransform());
    view.Guns = {&left, &lost, &right};
    engine::Destroy(lost);
    engine::Runtime::Get().Frame(0.02f);
    view.HideGuns();
    EXPECT_FALSE(left.ActiveSelf());
    EXPECT_FALSE(right.ActiveSelf());
    EXPECT_TRUE(body.ActiveSelf());
    engine::ProcessState::ResetAll();
}

}  // namespace
}  // namespace game
