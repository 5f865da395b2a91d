// The animator driver of a character: the five operations reach the animator's parameters by the
// names set on the template, and a jump lands by itself.
#include "game/presentation/character_animation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/anim_module.h"
#include "engine/anim/clip.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace game {
namespace {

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
    void TearDown() override { engine::ProcessState::ResetAll(); }

    static void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) engine::Runtime::Get().Frame(dt);
    }

    engine::AnimatorController _controller;
    engine::Animator* _animator = nullptr;
    AnimatorAnimationData* _driver = nullptr;
};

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
        Frames(2, 0.05f);
        EXPECT_TRUE(_animator->IsTriggerSet("Down"));
    }
}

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

TEST_F(AnimatorDriverTest, ALandingDueAfterTheAnimatorWentDoesNothing) {
    engine::SceneObject& other = engine::Runtime::Get().ActiveScene().CreateObject("Other");
    auto& animator = other.AddComponent<engine::Animator>();
    animator.Controller = &_controller;
    _driver->Animator = &animator;
    Frames(1, 0.02f);
    _driver->PlayJump(0.5f);
    engine::Destroy(other);
    Frames(20, 0.05f);
    EXPECT_FALSE(_driver->Animator);
}

}  // namespace
}  // namespace game
