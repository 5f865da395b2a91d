/*
 * Checks timeline playback, clip cross-fades and the animator's state machine against
 * hand-computed results. Timeline and clip players are ticked or evaluated directly, so the test
 * sets the exact step, while the animator advances through whole runtime frames. The players
 * receive plain pointers to timelines, clips and controllers that are locals of the test, so these
 * must outlive every frame in which a player still uses them.
 */
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/clip.h"
#include "engine/anim/timeline.h"
#include "engine/core/scene_object.h"

using namespace engine;

namespace {

// A behaviour a timeline calls into, as the stair cube's appearance calls OnFinish.
class Counter : public Behaviour {
public:
    SPINSHOT_COMPONENT(Counter)
    int Hits = 0;
    // Static, so it outlasts one case's objects: the loop that sets it must clear it before the
    // player it points to is destroyed. While it is null, Hit only counts.
    static inline TimelinePlayer* StopOnHit = nullptr;
    void Hit() {
        ++Hits;
        if (StopOnHit) StopOnHit->Pause();
    }
};

// Both keys hold the same x, so the Arm's position does not depend on the playback time. Blending
// two such clips therefore shows the weights directly: x of 0 and 10 at weights 2/3 and 1/3 gives
// 10/3.
AnimationClip MakeClip(const char* name, float x, float length = 1) {
    AnimationClip c;
    c.AssetName = name;
    c.Length = length;
    c.Tracks.push_back({"Arm", ClipProperty::Position, {{0, {x, 0, 0}}, {length, {x, 0, 0}}}});
    return c;
}

}  // namespace

TEST_F(AnimTest, TimelineEventKeysFireOncePerPass) {
    TimelineOperations::Register("Counter", "Hit", [](Component& c) { static_cast<Counter&>(c).Hit(); });
    TimelineAsset asset;
    asset.Duration = 1;
    asset.Events = {{0, "Cube", "Counter", "Hit"}, {0.5f, "Cube", "Counter", "Hit"}, {1, "Cube", "Counter", "Hit"}};

    struct Case {
        const char* Name;
        TimelineWrap Wrap;
        float StartAt;
        int Frames;
        float Dt;
        bool PauseOnHit;
        int Hits;
    };
    // Three keys make a full pass worth 3 hits and two laps worth 6; 8 ticks of 0.25 s are exactly
    // two laps of 1 s. Starting at 0.5 expects 1 hit, from the key at 1 alone: a key lying on that
    // start time does not fire, though the key at 0 does when playback starts from 0.
    const Case cases[] = {
        {"play through, small steps", TimelineWrap::Hold, 0, 100, 0.02f, false, 3},
        {"play through, one huge step", TimelineWrap::Hold, 0, 2, 5.0f, false, 3},
        {"play from the middle", TimelineWrap::Hold, 0.5f, 100, 0.02f, false, 1},
        {"keeps firing nothing after the end", TimelineWrap::Hold, 0, 300, 0.02f, false, 3},
        {"loop twice", TimelineWrap::Loop, 0, 8, 0.25f, false, 6},  // both laps fire their start and end keys
        {"loop in one huge step", TimelineWrap::Loop, 0, 1, 2.0f, false, 6},
        {"an event that pauses stops the rest", TimelineWrap::Hold, 0, 100, 5.0f, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneObject& root = Make("Stair");
        SceneObject& cube = Make("Cube", &root.GetTransform());
        auto& counter = cube.AddComponent<Counter>();
        auto& player = root.AddComponent<TimelinePlayer>();
        player.Timeline = &asset;
        player.Wrap = c.Wrap;
        Counter::StopOnHit = c.PauseOnHit ? &player : nullptr;
        player.SetTime(c.StartAt);
        player.Play();
        // Ticked directly: the runtime caps a frame at 0.25 s, and the huge steps are the point here.
        for (int i = 0; i < c.Frames; ++i) player.Tick(c.Dt);
        EXPECT_EQ(counter.Hits, c.Hits);
        Counter::StopOnHit = nullptr;
        Destroy(root);
        Frames(1, 0);
    }
}

TEST_F(AnimTest, ScrubbingEvaluatesTracksWithoutFiringEvents) {
    TimelineOperations::Register("Counter", "Hit", [](Component& c) { static_cast<Counter&>(c).Hit(); });
    TimelineAsset asset;
    asset.Duration = 2;
    TimelineKey p0, p1, on, off;
    p0.Time = 0;
    p0.Vector = {0, 0, 0};
    p1.Time = 2;
    p1.Vector = {0, 4, 0};
    on.Time = 0;
    on.Active = false;
    off.Time = 1;
    off.Active = true;
    // Paths start below the player's own object, so Stair is not part of them.
    asset.Tracks = {{"Cube", TimelineProperty::Position, {p0, p1}},
                    {"Cube/Flash", TimelineProperty::Active, {on, off}}};
    asset.Events = {{0.5f, "Cube", "Counter", "Hit"}};

    SceneObject& root = Make("Stair");
    SceneObject& cube = Make("Cube", &root.GetTransform());
    SceneObject& flash = Make("Flash", &cube.GetTransform());
    auto& counter = cube.AddComponent<Counter>();
    auto& player = root.AddComponent<TimelinePlayer>();
    player.Timeline = &asset;

    struct Case {
        float Time;
        float Y;
        bool FlashOn;
    };
    // Position runs from 0 to 4 over 2 s, so 1.5 s gives 3 and 0.5 s gives 1, while 99 and -3 are
    // clamped to the ends. Active is stepped and keeps the value of the last key passed. The times
    // also jump backwards, so Flash has to switch off again, and 0.5 lands right on the event key.
    for (Case c :
         {Case{0, 0, false}, Case{1.5f, 3, true}, Case{0.5f, 1, false}, Case{99, 4, true}, Case{-3, 0, false}}) {
        player.SetTime(c.Time);
        player.Evaluate();
        EXPECT_FLOAT_EQ(cube.GetTransform().LocalPosition().y, c.Y) << c.Time;
        EXPECT_EQ(flash.ActiveSelf(), c.FlashOn) << c.Time;
    }
    EXPECT_EQ(counter.Hits, 0);
}

TEST_F(AnimTest, CrossFadeWeightsMoveLinearlyAndSumToOne) {
    SceneObject& body = Make("Alien");
    SceneObject& arm = Make("Arm", &body.GetTransform());
    AnimationClip idle = MakeClip("idleCasual", 0);
    AnimationClip angry = MakeClip("angry", 10);
    auto& player = body.AddComponent<ClipPlayer>();
    player.Clips = {{"idleCasual", &idle}, {"angry", &angry}};
    player.Play("idleCasual");
    player.Tick(0.1f);
    EXPECT_EQ(player.Weight("idleCasual"), 1.0f);
    EXPECT_EQ(player.Weight("angry"), 0.0f);

    player.CrossFade("angry");  // the default fade is 0.3 s
    struct Step {
        float Dt;
        float Angry;
        float ArmX;
    };
    // The fade has run for 0.1, 0.15 and 0.3 of its 0.3 s, so the weights are 1/3, 1/2 and 1; the
    // last step shows that they stay there.
    for (Step s : {Step{0.1f, 1.0f / 3, 10.0f / 3}, Step{0.05f, 0.5f, 5}, Step{0.15f, 1, 10}, Step{0.2f, 1, 10}}) {
        player.Tick(s.Dt);
        EXPECT_NEAR(player.Weight("angry"), s.Angry, 1e-4f);
        EXPECT_NEAR(player.Weight("idleCasual"), 1 - s.Angry, 1e-4f);
        EXPECT_NEAR(arm.GetTransform().LocalPosition().x, s.ArmX, 1e-3f);
    }
    EXPECT_FALSE(player.IsPlaying("idleCasual"));

    // Fading back mid-way starts from the weights it has, not from zero.
    player.CrossFade("idleCasual", 0.2f);
    player.Tick(0.1f);
    player.CrossFade("angry", 0.2f);
    player.Tick(0.05f);
    // After 0.1 of 0.2 s both clips weigh 0.5. The fade back moves at 1 / 0.2 per second, so 0.05
    // s adds 0.25 and gives 0.75.
    EXPECT_NEAR(player.Weight("angry"), 0.75f, 1e-4f);
    EXPECT_FALSE(player.CrossFade("nope"));
}

TEST_F(AnimTest, AnimatorFollowsBoolsAndUsesTriggersOnce) {
    AnimationClip idle = MakeClip("Idle", 0), run = MakeClip("Run", 1), death = MakeClip("Death", 2, 0.5f),
                  jump = MakeClip("Jump", 3, 0.5f);
    run.Loop = true;
    death.Loop = false;
    AnimatorController c;
    c.Parameters = {{"Running", AnimatorParameterType::Bool, 0},
                    {"Death", AnimatorParameterType::Trigger, 0},
                    {"Jump", AnimatorParameterType::Trigger, 0},
                    {"JumpEnd", AnimatorParameterType::Trigger, 0}};
    c.States = {{"Idle", &idle, 1}, {"Run", &run, 1}, {"Death", &death, 1}, {"Jump", &jump, 1}};
    using Cond = AnimatorController::Condition;
    // Only Run leads to Jump and nothing leads out of Death; the steps below depend on both. Any
    // is not in the list of states, yet Validate has to accept it as a source.
    c.Transitions = {
        {"Idle", "Run", {Cond{"Running", ConditionMode::If, 0}}, false, 1, 0.1f},
        {"Run", "Idle", {Cond{"Running", ConditionMode::IfNot, 0}}, false, 1, 0.1f},
        {"Any", "Death", {Cond{"Death", ConditionMode::If, 0}}, false, 1, 0.1f},
        {"Run", "Jump", {Cond{"Jump", ConditionMode::If, 0}}, false, 1, 0.1f},
        {"Jump", "Run", {Cond{"JumpEnd", ConditionMode::If, 0}}, false, 1, 0.1f},
    };
    ASSERT_EQ(c.Validate(), "");

    SceneObject& body = Make("Hero");
    Make("Arm", &body.GetTransform());
    auto& a = body.AddComponent<Animator>();
    a.Controller = &c;
    Frames(1, 0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");

    struct Step {
        const char* Do;
        const char* State;
    };
    const Step steps[] = {
        {"run", "Run"},     {"", "Run"},        {"stop", "Idle"},
        {"run", "Run"},     {"jump", "Jump"},   {"", "Jump"},   // the trigger was used up: no second jump queued
        {"jumpend", "Run"}, {"death", "Death"}, {"", "Death"},  // Any-state never re-enters itself
        {"stop", "Death"},                                      // no transition out of Death
        {"bogus", "Death"},                                     // unknown names are ignored
    };
    for (const Step& s : steps) {
        const std::string d = s.Do;
        if (d == "run") a.SetBool("Running", true);
        if (d == "stop") a.SetBool("Running", false);
        if (d == "jump") a.SetTrigger("Jump");
        if (d == "jumpend") a.SetTrigger("JumpEnd");
        if (d == "death") a.SetTrigger("Death");
        if (d == "bogus") {
            a.SetTrigger("NoSuchTrigger");
            // Death is declared as a trigger, so the bool setter must leave it alone. Had this
            // call set it, the Any transition would later pull the animator out of Idle, where the
            // checks expect it to stay.
            a.SetBool("Death", true);
        }
        Frames(1, 0.02f);
        EXPECT_EQ(a.CurrentStateName(), s.State) << "after " << s.Do;
        EXPECT_FALSE(a.IsTriggerSet("Jump"));
    }
    EXPECT_TRUE(a.IsInTransition() || a.NormalizedTime() > 0);

    // A trigger set where no transition uses it waits for one.
    a.Play("Idle");
    a.SetTrigger("Jump");
    Frames(3, 0.02f);
    EXPECT_TRUE(a.IsTriggerSet("Jump"));
    a.SetBool("Running", true);
    Frames(1, 0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Run");
    // One transition is taken per frame: the frame before entered Run, and only this one finds the
    // waiting trigger there.
    Frames(1, 0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Jump");
}

TEST(AnimatorController, ValidationNamesTheBrokenReference) {
    AnimatorController c;
    EXPECT_NE(c.Validate(), "");
    c.States = {{"Idle", nullptr, 1}};
    c.Transitions = {{"Idle", "Fly", {}, true, 1, 0.1f}};
    // Looks for the missing name inside the message, so the rest of the wording stays free to
    // change.
    EXPECT_NE(c.Validate().find("Fly"), std::string::npos);
    c.Transitions = {{"Idle", "Idle", {{"Nope", ConditionMode::If, 0}}, false, 1, 0.1f}};
    EXPECT_NE(c.Validate().find("Nope"), std::string::npos);
}
