// Burst effects: their life, and the self-deactivation the effect cache relies on.
#include "engine/render/particles.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace {

using namespace engine;

// Resets the process-wide state round each test, because the tests drive the shared runtime frame
// by frame, and its scene and clock would otherwise carry over. Bursts are made in the active
// scene and then either aged by whole frames or stepped directly through Simulate.
class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ProcessState::ResetAll(); }
    void TearDown() override { engine::ProcessState::ResetAll(); }
    ParticleSystem& Effect(float lifetime, float variation) {
        auto& o = Runtime::Get().ActiveScene().CreateObject("Splash");
        auto& ps = o.AddComponent<ParticleSystem>();
        ps.Lifetime = lifetime;
        ps.LifetimeVariation = variation;
        ps.Count = 30;
        // Play starts the burst afresh and does not add to the one running, so exactly 30
        // particles are alive afterwards.
        ps.Play();  // it was enabled before these values were set
        return ps;
    }
};

TEST_F(ParticlesTest, ObjectDeactivatesInTheFrameTheLastParticleDies) {
    // Frames of 0.1 s: a burst living 0.45 s (no variation) ends in frame 5, one of up to 0.45 s
    // (shortened at random by up to half) no later.
    struct Case {
        float Lifetime, Variation;
        int LastFrameActive;
    };
    for (const Case& c : {Case{0.45f, 0.0f, 4}, Case{0.45f, 0.5f, 4}, Case{0.05f, 0.0f, 0}}) {
        // The cases share one test, so each has to reset the state itself to start with an empty
        // scene.
        SetUp();
        ParticleSystem& ps = Effect(c.Lifetime, c.Variation);
        Ref<SceneObject> object(&ps.GetSceneObject());
        int frame = 0;
        // The limit of 100 frames keeps a burst that never ends from hanging the test.
        while (object->ActiveSelf() && frame < 100) {
            ++frame;
            Runtime::Get().Frame(0.1f);
        }
        // With a life of 0.45 s the particles are 0.4 s old after frame 4 and 0.5 s after frame 5,
        // so the loop stops at 5, one more than the last active frame. A random life can only be
        // shorter, so there only the upper limit holds.
        EXPECT_LE(frame, c.LastFrameActive + 1) << "lifetime " << c.Lifetime;
        if (c.Variation == 0) {
            EXPECT_EQ(frame, c.LastFrameActive + 1) << "lifetime " << c.Lifetime;
        }
        EXPECT_FALSE(object->ActiveSelf());
        EXPECT_EQ(ps.AliveCount(), 0u);
        EXPECT_TRUE(object) << "deactivated, not destroyed: the cache reuses it";

        // Reactivating replays the burst.
        object->SetActive(true);
        EXPECT_EQ(ps.AliveCount(), 30u);
        EXPECT_TRUE(ps.IsPlaying());
    }
}

TEST_F(ParticlesTest, PausedClockFreezesTheBurst) {
    ParticleSystem& ps = Effect(0.3f, 0.0f);
    Time::Paused = true;
    // Ten frames would add up to 1 s, over three times the burst's life, if the clock were
    // running.
    for (int i = 0; i < 10; ++i) Runtime::Get().Frame(0.1f);
    EXPECT_TRUE(ps.GetSceneObject().ActiveSelf());
    EXPECT_EQ(ps.AliveCount(), 30u);
    Time::Paused = false;
    // One frame more than 0.3 s needs, so rounding in the summed time cannot decide the result.
    for (int i = 0; i < 4; ++i) Runtime::Get().Frame(0.1f);
    EXPECT_FALSE(ps.GetSceneObject().ActiveSelf());
}

TEST_F(ParticlesTest, BurstFollowsSpreadSpeedAndGravity) {
    auto& o = Runtime::Get().ActiveScene().CreateObject("Puff");
    o.GetTransform().SetPosition({1, 2, 3});
    // Facing +X: a narrow cone goes that way.
    o.GetTransform().SetRotation(glm::quatLookAtLH(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.Spread = 10;
    ps.Speed = 5;
    ps.SpeedVariation = 0;
    ps.Gravity = {0, -10, 0};
    ps.Lifetime = 10;
    ps.Play();
    ASSERT_EQ(ps.AliveCount(), static_cast<size_t>(ps.Count));
    for (const Particle& p : ps.Particles()) {
        EXPECT_EQ(p.Position, glm::vec3(1, 2, 3));
        EXPECT_NEAR(glm::length(p.Velocity), 5.0f, 1e-4f);
        // Dividing by the speed gives the cosine of the angle to +X, so no particle may stray more
        // than 10 degrees from it.
        EXPECT_GT(p.Velocity.x / 5.0f, std::cos(glm::radians(10.0f)) - 1e-4f);
    }
    ps.DeactivateWhenDone = false;
    // A copy, because Simulate changes the particles in place. Half a second at -10 changes the
    // vertical speed by -5.
    std::vector<Particle> before(ps.Particles().begin(), ps.Particles().end());
    ps.Simulate(0.5f);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(ps.Particles()[i].Velocity.y - before[i].Velocity.y, -5.0f, 1e-4f) << "gravity pulls down";
        EXPECT_NEAR(ps.Particles()[i].Velocity.x, before[i].Velocity.x, 1e-5f);
    }
    // Size and colour run from start to end over the life.
    Particle p;
    p.Lifetime = 2;
    p.Age = 1;
    ps.StartSize = 1;
    ps.EndSize = 0;
    ps.StartColor = glm::vec4(1);
    ps.EndColor = glm::vec4(0);
    EXPECT_FLOAT_EQ(ps.SizeAt(p), 0.5f);
    EXPECT_EQ(ps.ColorAt(p), glm::vec4(0.5f));
}

TEST_F(ParticlesTest, AnEffectOfSeveralBurstsEndsAllAtOnceAfterItsTimeAndReplaysWhole) {
    // Two bursts under one root, neither ending itself: the root goes at 0.5 s, both with it, and
    // comes back with both playing again.
    auto& root = Runtime::Get().ActiveScene().CreateObject("Explosion");
    auto& timer = root.AddComponent<AutoDeactivate>();
    timer.After = 0.5f;
    std::vector<ParticleSystem*> bursts;
    for (const float lifetime : {0.2f, 5.0f}) {
        auto& part = Runtime::Get().ActiveScene().CreateObject("Burst", &root.GetTransform());
        auto& ps = part.AddComponent<ParticleSystem>();
        ps.DeactivateWhenDone = false;
        ps.Lifetime = lifetime;
        ps.LifetimeVariation = 0;
        ps.Play();
        bursts.push_back(&ps);
    }
    // The second round shows that the timer also starts again from zero when the root is
    // reactivated.
    for (int round = 0; round < 2; ++round) {
        int frames = 0;
        while (root.ActiveSelf() && frames < 100) {
            ++frames;
            Runtime::Get().Frame(0.1f);
        }
        EXPECT_EQ(frames, 5) << "round " << round;
        // Only the root is switched off. The parts keep their own active flag and stop through the
        // hierarchy, so reactivating the root is enough to bring both back.
        EXPECT_TRUE(bursts[0]->GetSceneObject().ActiveSelf()) << "a part that ended stays in the tree";
        EXPECT_FALSE(bursts[1]->GetSceneObject().ActiveInHierarchy());
        EXPECT_EQ(bursts[1]->AliveCount(), 0u) << "the long burst is cut off with its effect";

        root.SetActive(true);
        for (const ParticleSystem* ps : bursts) EXPECT_EQ(ps->AliveCount(), static_cast<size_t>(ps->Count));
    }
}

}  // namespace
