// Destruction in one place: what a destroyed object shows and when it goes, the kill count of cubes,
// crate blasts and their chains, and an enemy that touches the character.
#include "game/combat/destruction.h"

#include "combat_fixture.h"
#include "sdk/haptic.h"

namespace combat_test {
namespace {

using game::States;

// Only the first crate is marked by hand, so every later link has to be marked by the blast before
// it. A blast only puts Destroy on what it reaches and the mark is acted on in the next frame,
// which is why the chain moves one object a frame.
TEST_F(CombatTest, ACrateChainGoesOffOneLinkAFrame) {
    // Three crates 1.2 apart down the run and a cube after them, each within 1.5 of the one before
    // and out of reach of any other.
    game::Tnt* crates[] = {&Crate(90, 10, 1.5f), &Crate(90, 11.2f, 1.5f), &Crate(90, 12.4f, 1.5f)};
    game::Collectable& cube = Cube(90, 13.8f);
    Build<game::DestroySystem>();
    crates[0]->Entity.Get<game::Destroy>();
    for (int frame = 1; frame <= 4; ++frame) {
        Frame();
        SCOPED_TRACE(frame);
        // Crate c goes in frame c + 1: after frame 2, crates 0 and 1 are destroyed and crate 2 is
        // not.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(crates[c]->Entity.Has<game::Destroyed>(), c < frame) << "crate " << c;
        EXPECT_EQ(cube.Entity.Has<game::Destroyed>(), frame == 4);
        // The cube adds no explosion of its own, so the count stays at 3 in frame 4.
        EXPECT_EQ(Copies(Explosion), std::min(frame, 3));
    }
    EXPECT_EQ(gameData.KilledCubes, 1) << "a cube blown up is a kill";
    EXPECT_EQ(Sounds(), 4u) << "three blasts and the cube";
    for (const game::Tnt* crate : crates) {
        EXPECT_TRUE(crate->Dead->ActiveSelf());
        EXPECT_FALSE(crate->Alive->ActiveSelf());
    }
}

TEST_F(CombatTest, ABlastMarksWhatItReachesAmongTheFirst25CollidersButNothingDestroyed) {
    struct Case {
        const char* What;
        int InReach;
        bool OneDestroyedAlready;
        int Marked;
    };
    const Case cases[] = {
        {"five in reach", 5, false, 5},
        {"forty in reach: only the first 25 colliders count", 40, false, game::DestroySystem::BlastSlots},
        {"one of them destroyed already", 5, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case builds the fixture anew, so marks and counts don't carry over. The test
        // framework also calls SetUp and TearDown round the whole test, so both must bear repeated
        // calls.
        SetUp();
        game::Tnt& crate = Crate(90, 10, 2);
        std::vector<game::ObstacleView*> reached;
        // Angles run from 83 to 97 in steps of 2 and depths from 9.5 up to 10.475 for i = 39, so
        // all forty blocks lie within the crate's radius of 2 and only the slot limit can leave
        // some out.
        for (int i = 0; i < c.InReach; ++i) {
            // Small blocks in a ring round the crate, well inside its radius.
            auto& block = Destroyable<game::ObstacleView>("Block", 90 + static_cast<float>(i % 8) * 2.0f - 7,
                                                          9.5f + 0.025f * static_cast<float>(i), 1, {0.2f, 0.2f, 0.2f});
            block.CreateEntity();
            reached.push_back(&block);
        }
        // Out of reach: untouched whatever the count.
        auto& far = Destroyable<game::ObstacleView>("Far", 90, 20);
        far.CreateEntity();
        // Destroyed is set without Destroy, so a Destroy found on this block later can only have
        // come from the blast.
        if (c.OneDestroyedAlready) reached.front()->Entity.Get<game::Destroyed>();
        Build<game::DestroySystem>();
        crate.Entity.Get<game::Destroy>();
        Frame();
        int marked = 0;
        for (const game::ObstacleView* block : reached) marked += block->Entity.Has<game::Destroy>();
        // With forty blocks all 25 marks must be on blocks, so the case also fails if the crate's
        // own collider takes up a slot.
        EXPECT_EQ(marked, c.Marked);
        EXPECT_FALSE(far.Entity.Has<game::Destroy>());
        if (c.OneDestroyedAlready) {
            EXPECT_FALSE(reached.front()->Entity.Has<game::Destroy>());
        }
        TearDown();
    }
}

TEST_F(CombatTest, AShotCubeIsAKillThatVibratesAndSoundsOnlyInARunWithSoundOn) {
    struct Case {
        const char* What;
        States State;
        bool SoundOn;
        unsigned Sounds;
    };
    const Case cases[] = {
        {"in the run", States::Playing, true, 1},
        {"after the finish line (a bullet still in flight)", States::FinalAnimation, true, 0},
        {"in the run with the sound switched off", States::Playing, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        gameData.State = c.State;
        engine::AudioListener::SetVolume(c.SoundOn ? 1.0f : 0.0f);
        // Starting from 6 shows that the kill is added to the running count and that the label
        // shows the total.
        gameData.KilledCubes = 6;
        game::Collectable& cube = Cube(90, 10);
        Build<game::DestroySystem>();
        // The pulse count is not reset between cases, so only the difference is compared.
        const int pulses = sdk::Haptic::PulseCount();
        cube.Entity.Get<game::Destroy>();
        Frame();
        Frame();  // destroyed once, whatever stays marked
        EXPECT_EQ(gameData.KilledCubes, 7);
        EXPECT_EQ(KillLabel(), "<sprite=0>7");
        // The pulse is expected in all three cases; only the sound depends on the state and the
        // volume.
        EXPECT_EQ(sdk::Haptic::PulseCount() - pulses, 1);
        EXPECT_EQ(Sounds(), c.Sounds);
        TearDown();
    }
}

TEST_F(CombatTest, WhatIsDestroyedShowsItsRemainsAndGoesWithItsEntityAfterItsTime) {
    configuration.ObstacleAutoDestroyTime = 0.5f;
    auto& wall = Destroyable<game::ObstacleView>("Wall", 90, 10, 8);
    wall.CreateEntity();
    // Copied because the view goes with its object, and the entity is still asked about after
    // that.
    const ecs::Entity entity = wall.Entity;
    engine::Ref<engine::SceneObject> object(&wall.GetSceneObject());
    Build<game::DestroySystem>();
    entity.Get<game::Destroy>();
    Play(1, 0.1f);
    EXPECT_TRUE(entity.Has<game::Destroyed>());
    EXPECT_TRUE(wall.Dead->ActiveSelf());
    EXPECT_FALSE(wall.Alive->ActiveSelf()) << "its collider with it: the remains block nothing";
    EXPECT_EQ(gameData.KilledCubes, 0) << "only cubes are kills";
    Play(3, 0.1f);
    EXPECT_TRUE(object) << "still there after 0.4 s";
    // This makes six frames of 0.1 s against a time of 0.5 s, so the result doesn't hang on how
    // the sum of steps rounds.
    Play(2, 0.1f);
    EXPECT_FALSE(object);
    EXPECT_FALSE(entity.IsAlive());
}

TEST_F(CombatTest, AnEnemyThatTouchesTheCharacterLosesTheRunOnceAndIsKnockedAway) {
    game::Enemy& enemy = Enemy(90, 10);
    enemy.Radius = 1.5f;
    // 20 degrees on a surface of radius 3 is about 1.05 units, within the enemy's 1.5.
    game::Collectable& beside = Cube(70, 10);
    auto* body = enemy.Rigidbody.Get();
    // A mass other than 1 makes the division count: the first throw gives twice KnockBack as
    // speed, and the second brings it to four times.
    body->Mass = 0.5f;
    // The contact system comes after DestroySystem, so the Destroy it adds waits for the next
    // frame.
    Build<game::DestroySystem, game::PlayerCollisionExplodeSystem>();
    enemy.Entity.Get<game::PlayerCollision>();

    Frame();
    EXPECT_EQ(Pending(), std::vector<States>{States::Lose});
    EXPECT_FALSE(body->IsKinematic);
    EXPECT_TRUE(body->UseGravity);
    EXPECT_NEAR(body->Velocity().z, game::Enemy::KnockBack / body->Mass, 1e-3f);
    EXPECT_FALSE(enemy.Detector->ActiveSelf()) << "the flying body catches no one";
    EXPECT_TRUE(enemy.Entity.Has<game::Destroy>());
    EXPECT_EQ(Copies(Explosion), 1);

    // Next frame the destruction runs as for any enemy: a second throw, a second effect, its blast.
    Frame();
    EXPECT_TRUE(enemy.Entity.Has<game::Destroyed>());
    EXPECT_NEAR(body->Velocity().z, 2 * game::Enemy::KnockBack / body->Mass, 1e-3f);
    EXPECT_EQ(Copies(Explosion), 2);
    EXPECT_TRUE(beside.Entity.Has<game::Destroy>());
    EXPECT_TRUE(enemy.Alive->ActiveSelf()) << "an enemy keeps its look while it flies";

    // A third frame would show a repeat: the whole list of pending states is compared, so a second
    // Lose would fail.
    Frame();
    EXPECT_EQ(Pending(), std::vector<States>{States::Lose}) << "one contact, one loss";
    EXPECT_EQ(Copies(Explosion), 2);
}

}  // namespace
}  // namespace combat_test
