/*
 * Checks punch and jump tweens, curve evaluation and the choice and blending of virtual cameras. A
 * tween is started by a static call on a transform and advanced by runtime frames, so the tests
 * start one, step frames and read the transform back. The count of active tweens is shared by all
 * objects, which is why a test can wait for it to reach zero.
 */
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/anim/curve.h"
#include "engine/core/scene_object.h"

using namespace engine;

TEST_F(AnimTest, PunchAndJumpLandExactlyOnTheirEndValues) {
    // Frame times that do not divide the duration, and one longer than the whole tween.
    const float frameTimes[] = {1.0f / 60, 1.0f / 30, 0.07f, 0.3f, 2.5f};
    const AnimationCurve ease = AnimationCurve::EaseInOut();
    for (float dt : frameTimes) {
        SCOPED_TRACE(dt);
        SceneObject& o = Make("Button");
        o.GetTransform().SetLocalScale({1.3f, 0.7f, 1});
        o.GetTransform().SetLocalPosition({1, 2, 3});
        int landed = 0;
        Tween::PunchScale(o.GetTransform(), {0.4f, 0.4f, 0}, 0.5f, 10, 1, &ease);
        Tween::LocalJump(o.GetTransform(), {-4, 0.25f, 9}, 5, 1, 2.0f, [&] { ++landed; });
        bool moved = false;
        // The cap ends the loop if a tween never finishes: 400 of the shortest frames are about
        // 6.7 s, well past the 2 s jump.
        for (int i = 0; i < 400 && Tween::ActiveCount() > 0; ++i) {
            Frames(1, dt);
            // The jump starts at y 2 and ends at 0.25, so a y above 2.5 can only come from the
            // arc.
            moved |= o.GetTransform().LocalPosition().y > 2.5f;
        }
        EXPECT_EQ(Tween::ActiveCount(), 0u);
        // Compared exactly, not nearly: a punch has to give back the very scale it started from,
        // without rounding left over from its swings.
        EXPECT_EQ(o.GetTransform().LocalScale(), glm::vec3(1.3f, 0.7f, 1));
        EXPECT_EQ(o.GetTransform().LocalPosition(), glm::vec3(-4, 0.25f, 9));
        EXPECT_EQ(landed, 1);
        if (dt < 1) {
            EXPECT_TRUE(moved) << "the jump must rise above both ends on the way";
        }
        Frames(3, dt);
        EXPECT_EQ(landed, 1);
    }
}

TEST_F(AnimTest, PunchSwingsBothWaysByElasticity) {
    struct Case {
        float Elasticity;
        bool GoesBelowRest;
    };
    for (Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.Elasticity);
        SceneObject& o = Make("Icon");
        Tween::PunchScale(o.GetTransform(), {0.5f, 0.5f, 0}, 1.0f, 6, c.Elasticity);
        float lo = 1, hi = 1;
        // 70 frames of 1/60 s are about 1.17 s, so the 1 s punch has ended before the exact check
        // after the loop.
        for (int i = 0; i < 70; ++i) {
            Frames(1, 1.0f / 60);
            lo = std::min(lo, o.GetTransform().LocalScale().x);
            hi = std::max(hi, o.GetTransform().LocalScale().x);
            EXPECT_EQ(o.GetTransform().LocalScale().z, 1.0f);
        }
        EXPECT_GT(hi, 1.2f);
        // Rest is 1. With elasticity 1 the scale must also swing below it, with 0 it must stay on
        // the upper side.
        EXPECT_EQ(lo < 0.99f, c.GoesBelowRest);
        EXPECT_EQ(o.GetTransform().LocalScale(), glm::vec3(1));
    }
}

TEST_F(AnimTest, TweensFollowTheGameClock) {
    SceneObject& o = Make("Skin");
    Tween::LocalJump(o.GetTransform(), {0, 0, 10}, 1, 1, 1.0f);
    Time::Scale = 0;
    Frames(120, 1.0f / 60);
    EXPECT_EQ(o.GetTransform().LocalPosition(), glm::vec3(0));
    Time::Scale = 2;
    // 30 frames of 1/60 s at scale 2 are 1 s of game time, the jump's whole duration. The 120
    // frames at scale 0 must have added nothing.
    Frames(30, 1.0f / 60);
    EXPECT_EQ(o.GetTransform().LocalPosition(), glm::vec3(0, 0, 10));
}

TEST_F(AnimTest, KillingAndDestroyingStopTweensSafely) {
    SceneObject& a = Make("A");
    SceneObject& b = Make("B");
    SceneObject& c = Make("C");
    int completions = 0;
    TweenHandle ha = Tween::LocalJump(a.GetTransform(), {5, 0, 0}, 1, 2, 1.0f, [&] { ++completions; });
    TweenHandle hb = Tween::LocalJump(b.GetTransform(), {5, 0, 0}, 1, 2, 1.0f, [&] { ++completions; });
    Tween::LocalJump(c.GetTransform(), {5, 0, 0}, 1, 2, 1.0f, [&] { ++completions; });
    Frames(10, 1.0f / 60);

    ha.Kill();  // stays where it is, no callback
    const glm::vec3 stoppedAt = a.GetTransform().LocalPosition();
    hb.Kill(true);  // jumps to the end and completes
    EXPECT_EQ(b.GetTransform().LocalPosition(), glm::vec3(5, 0, 0));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ha.IsActive());
    ha.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(completions, 1);

    // Its callback must not run either, so the count stays at the one completion that came from
    // hb.
    Destroy(c);  // the transform goes mid-tween
    Frames(120, 1.0f / 60);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(a.GetTransform().LocalPosition(), stoppedAt);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(AnimTest, ACompletionMayStartTheNextTween) {
    SceneObject& o = Make("Skin");
    std::vector<int> order;
    // The callback starts a tween while the finished one is still being handled, so the set of
    // active tweens has to bear growing at that point. Half a second of frames covers both 0.1 s
    // jumps.
    Tween::LocalJump(o.GetTransform(), {1, 0, 0}, 1, 1, 0.1f, [&] {
        order.push_back(1);
        Tween::LocalJump(o.GetTransform(), {2, 0, 0}, 1, 1, 0.1f, [&] { order.push_back(2); });
    });
    Frames(30, 1.0f / 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(o.GetTransform().LocalPosition(), glm::vec3(2, 0, 0));
}

TEST(AnimationCurve, EvaluatesKeysTangentsAndEnds) {
    const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
    const AnimationCurve ease = AnimationCurve::EaseInOut();
    const AnimationCurve unsorted({{1, 10, 0, 0}, {0, 0, 0, 0}});
    const AnimationCurve empty;
    struct Case {
        const AnimationCurve* Curve;
        float Time;
        float Expected;
    };
    // The linear curve has slope 2 and holds its end values outside 0 to 2. Ease follows 3t² -
    // 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. Keys given out of order are sorted, and a
    // curve without keys gives 0.
    const Case cases[] = {
        {&linear, -1, 0},    {&linear, 0.5f, 1},       {&linear, 1, 2},    {&linear, 2, 4},      {&linear, 9, 4},
        {&ease, 0.5f, 0.5f}, {&ease, 0.25f, 0.15625f}, {&unsorted, 1, 10}, {&unsorted, 0.5f, 5}, {&empty, 3, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.Curve->Evaluate(c.Time), c.Expected, 1e-5f) << "t=" << c.Time;
}

TEST_F(AnimTest, TheHighestPriorityCameraDrivesTheOutputWithABlend) {
    SceneObject& output = Make("MainCamera");
    CameraBrain::SetOutput(&output.GetTransform());
    SceneObject& player = Make("Player");
    player.GetTransform().SetPosition({0, 0, 10});

    SceneObject& runObj = Make("RunCamera");
    auto& run = runObj.AddComponent<VirtualCamera>();
    run.Follow = &player.GetTransform();
    run.LookAt = &player.GetTransform();
    run.FollowOffset = {0, 3, -6};
    run.Priority = 10;
    Frames(1, 0.1f);
    EXPECT_EQ(CameraBrain::Live(), &run);
    // The player's z of 10 plus the offset of -6 gives 4.
    EXPECT_EQ(output.GetTransform().Position(), glm::vec3(0, 3, 4));  // the first camera cuts in
    const glm::vec3 forward = output.GetTransform().Forward();
    EXPECT_GT(forward.z, 0.8f);
    EXPECT_LT(forward.y, 0.0f);  // looking down at the player

    SceneObject& finalObj = Make("FinalCamera");
    finalObj.GetTransform().SetPosition({10, 10, 10});
    auto& fin = finalObj.AddComponent<VirtualCamera>();
    fin.Priority = 5;
    fin.BlendIn = 1.0f;
    Frames(1, 0.1f);
    EXPECT_EQ(CameraBrain::Live(), &run) << "lower priority stays off";

    fin.Priority = 20;
    // Half of the 1 s blend. The bounds on x are wide so that the test does not fix the blend's
    // shape; the six frames after it pass the end at 1.1 s.
    Frames(5, 0.1f);
    EXPECT_EQ(CameraBrain::Live(), &fin);
    EXPECT_TRUE(CameraBrain::IsBlending());
    const glm::vec3 mid = output.GetTransform().Position();
    EXPECT_GT(mid.x, 0.5f);
    EXPECT_LT(mid.x, 9.5f);
    Frames(6, 0.1f);
    EXPECT_FALSE(CameraBrain::IsBlending());
    EXPECT_EQ(output.GetTransform().Position(), glm::vec3(10, 10, 10));

    finalObj.SetActive(false);  // back to the run camera
    Frames(1, 0.1f);
    EXPECT_EQ(CameraBrain::Live(), &run);
}
