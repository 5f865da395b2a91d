// Firing, bullet hits, lifetimes and the pool: the four bullet systems on a track built in code, some
// cases with the frame group alone, some with real physics steps in between.
#include "game/combat/shooting.h"

#include <algorithm>

#include "combat_fixture.h"
#include "sdk/haptic.h"

namespace combat_test {
namespace {

using game::DeadReason;
using game::States;

TEST_F(CombatTest, VolleysKeepToTheIntervalOneAFrameAtMost) {
    struct Case {
        const char* What;
        float Rate;  // volleys a second
        States State;
        float Dt;
        int Frames;
        int Volleys;
        float Left;  // TimeFromLastShoot at the end
    };
    // Primed with one interval (0.2 s at rate 5), as the finger going down leaves it. A frame is at
    // most 0.25 s of game time.
    const Case cases[] = {
        {"frames shorter than the interval", 5, States::Playing, 0.07f, 10, 4, 0.1f},
        {"frames longer: one a frame, the surplus grows", 10, States::Playing, 0.25f, 4, 4, 0.7f},
        {"no rate: never", 0, States::Playing, 0.1f, 5, 0, 0.5f},
        {"not Playing: nothing, the time stands", 5, States::Lose, 0.1f, 5, 0, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        rate.Value = {c.Rate};
        gameData.State = c.State;
        ecs::Entity hero = Hero(1);
        hero.Get<game::Shooting>().TimeFromLastShoot = game::Helper::ShotInterval(c.Rate);
        Build<game::ShootingSystem>();  // bullets fly for ever: one bullet is one volley
        for (int f = 0; f < c.Frames; ++f) Frame(false, c.Dt);
        EXPECT_EQ(Bullets(), c.Volleys);
        EXPECT_EQ(Sounds(), static_cast<uint64_t>(c.Volleys)) << "one shot sound a volley";
        EXPECT_NEAR(hero.Get<game::Shooting>().TimeFromLastShoot, c.Left, 1e-4f);
        TearDown();
    }
}

TEST_F(CombatTest, AVolleyLeavesEachShootPointStraightDownTheRun) {
    for (const int guns : {2, 0}) {
        SCOPED_TRACE(guns);
        SetUp();
        ecs::Entity hero = Hero(guns, 4);
        hero.Get<game::PlayerBalance>().Damage = 2;
        // Turned a quarter round the cylinder: bullets still go along the axis, and unturned.
        game::Helper::SetFromPolar(hero.Get<game::PlayerRef>().view->GetTransform(), game::Polar{0, 3, 4});
        Build<game::ShootingSystem>();
        Frame(false, 0.05f);
        EXPECT_NEAR(hero.Get<game::Shooting>().TimeFromLastShoot, 0.05f, 1e-5f) << "the interval is taken either way";
        ASSERT_EQ(Bullets(), guns);
        EXPECT_EQ(Sounds(), guns ? 1u : 0u);
        const auto& points = hero.Get<game::PlayerRef>().view->ShootPoint;
        std::vector<game::BulletView*> views = Views();
        for (size_t b = 0; b < views.size(); ++b) {
            const game::BulletView& view = *views[b];
            const engine::Transform& t = view.GetTransform();
            game_test::ExpectNear(t.Position(), points[b]->Position(), 1e-4f, "leaves its shoot point");
            EXPECT_FLOAT_EQ(std::abs(t.Rotation().w), 1.0f);
            game_test::ExpectNear(view.Rigidbody->Velocity(), {0, 0, 30}, 1e-3f, "velocity");
            EXPECT_FLOAT_EQ(view.Entity.Get<game::Bullet>().TimeLeft, view.LifeTime);
            EXPECT_FLOAT_EQ(view.Damage, 3) << "the damage level's value, written at launch";
        }
        TearDown();
    }
}

TEST_F(CombatTest, ThePoolHoldsAsManyBulletsAsWereEverInFlightAtOnce) {
    bulletTemplate.Root->GetComponent<game::BulletView>()->LifeTime = 0.5f;
    const ecs::Entity hero = Hero(2);
    Build<game::BulletAutoDeadSystem, game::BulletDestroySystem, game::ShootingSystem>();
    int most = 0;
    for (int f = 0; f < 60; ++f) {
        Frame(false, 0.09f);
        most = std::max(most, Flying());
        for (const game::BulletView* view : Views())
            EXPECT_EQ(view->GetSceneObject().ActiveSelf(), !view->Entity.Has<game::Pooled>()) << "frame " << f;
    }
    // A volley of two every two or three frames of 0.09 s, each bullet flying five frames: three
    // volleys in the air at most.
    EXPECT_EQ(most, 6);
    EXPECT_EQ(Bullets(), most) << "no bullet made while one was parked";
    EXPECT_EQ(Parked() + Flying(), Bullets());

    // A parked bullet whose object went is replaced, and its record goes with it.
    rate.Value = {0};
    for (int f = 0; f < 10; ++f) Frame(false, 0.09f);
    ASSERT_EQ(Parked(), 6);
    const ecs::Entity gone = world->GetFilter<ecs::Inc<game::Bullet, game::Pooled>>().GetEntity(0);
    engine::Destroy(gone.Get<game::Bullet>().BulletView->GetSceneObject());
    EngineFrames(1);
    rate.Value = {5};
    hero.Get<game::Shooting>().TimeFromLastShoot = 0.2f;  // the finger taken off and put back
    for (int f = 0; f < 10; ++f) Frame(false, 0.09f);
    EXPECT_FALSE(gone.IsAlive());
    EXPECT_EQ(Bullets(), 6);
    for (const game::BulletView* view : Views()) EXPECT_TRUE(view->Entity.IsAlive());
}

TEST_F(CombatTest, ThePoolFilledWhenTheCharacterIsMadeCoversEveryVolleyInFlight) {
    struct Case {
        const char* What;
        float Rate;  // volleys a second
        float LifeTime;
        float Dt;
        int Guns;
    };
    // Frame lengths that do not divide the interval, so the carried-over surplus brings some volleys
    // a frame early, and bullets end up to a frame late.
    const Case cases[] = {
        {"the shipped rate and bullet at 60 frames a second", 6, 0.55f, 1.0f / 60, 2},
        {"frames longer than a third of the interval", 10, 0.5f, 0.09f, 2},
        {"one gun, uneven frames", 5, 1, 0.07f, 1},
        {"a rate faster than the frames: a volley every frame", 90, 0.3f, 1.0f / 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        rate.Value = {c.Rate};
        bulletTemplate.Root->GetComponent<game::BulletView>()->LifeTime = c.LifeTime;
        const ecs::Entity hero = Hero(c.Guns);
        const game::PlayerView& view = *hero.Get<game::PlayerRef>().view;
        const int made = game::Helper::PrewarmBullets(*world, configuration, view, 0);
        EXPECT_GT(made, 0);
        EXPECT_EQ(game::Helper::PrewarmBullets(*world, configuration, view, 0), 0) << "a full pool is kept";
        Build<game::BulletAutoDeadSystem, game::BulletDestroySystem, game::ShootingSystem>();
        EXPECT_EQ(Parked(), made) << "made parked, ready for the first volley";
        for (const game::BulletView* v : Views()) EXPECT_FALSE(v->GetSceneObject().ActiveSelf());

        int most = 0;
        for (int f = 0; f < 200; ++f) {
            Frame(false, c.Dt);
            most = std::max(most, Flying());
        }
        EXPECT_GT(most, 0);
        EXPECT_EQ(Bullets(), made) << "no volley made a bullet: at most " << most << " were in flight";
        TearDown();
    }
}

TEST_F(CombatTest, NoPoolIsFilledForACharacterThatCannotFire) {
    struct Case {
        const char* What;
        float Rate;
        float LifeTime;
        int Guns;
    };
    const Case cases[] = {
        {"no shoot point", 6, 0.5f, 0},
        {"no rate of fire", 0, 0.5f, 2},
        {"bullets that end at once", 6, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        rate.Value = {c.Rate};
        bulletTemplate.Root->GetComponent<game::BulletView>()->LifeTime = c.LifeTime;
        const ecs::Entity hero = Hero(c.Guns);
        EXPECT_EQ(game::Helper::PrewarmBullets(*world, configuration, *hero.Get<game::PlayerRef>().view, 0), 0);
        EXPECT_EQ(Bullets(), 0);
        TearDown();
    }
}

TEST_F(CombatTest, ABulletEndsWhenItsTimeRunsOutAndIsParkedWithItsEffect) {
    for (const float lifetime : {0.0f, 0.25f}) {
        SCOPED_TRACE(lifetime);
        SetUp();
        bulletTemplate.Root->GetComponent<game::BulletView>()->LifeTime = lifetime;
        rate.Value = {0.01f};  // one volley, then none for 100 s
        Hero(1);
        Build<game::BulletAutoDeadSystem, game::BulletDestroySystem, game::ShootingSystem>();
        Play(1, 0.1f);
        ASSERT_EQ(Bullets(), 1);
        const ecs::Entity bullet = world->GetFilter<ecs::Inc<game::Bullet>>().GetEntity(0);
        // 0 s: ends in the first frame after its launch; 0.25 s: in the third.
        const int lastFlying = lifetime == 0 ? 1 : 3;
        for (int f = 1; f <= 4; ++f) {
            Play(1, 0.1f);
            EXPECT_EQ(bullet.Has<game::Pooled>(), f >= lastFlying) << "frame " << f;
        }
        EXPECT_EQ(bullet.Get<game::Dead>().Reason, DeadReason::AutoDestroy);
        EXPECT_FALSE(bullet.Get<game::Bullet>().BulletView->GetSceneObject().ActiveSelf());
        EXPECT_EQ(Copies(Fizzle), 1);
        EXPECT_EQ(Copies(Hit1) + Copies(Hit2), 0);
        TearDown();
    }
}

// A bullet that struck `hit` in the last physics pass.
ecs::Entity Struck(ecs::World& world, engine::SceneObject* hit) {
    ecs::Entity bullet = world.NewEntity();
    bullet.Get<game::Bullet>().TimeLeft = 1;
    bullet.Get<game::CollisionEnter>().gameObject = hit;
    return bullet;
}

TEST_F(CombatTest, AHitTakesTheFlatDamageFromWhatItStruckAndEndsTheBullet) {
    configuration.BulletDamage = 1;
    game::Collectable& cube = Cube(90, 10);  // health 1
    auto& wall = Destroyable<game::ObstacleView>("Wall", 90, 12, 2);
    wall.CreateEntity();
    auto& ghost = Destroyable<game::ObstacleView>("Ghost", 90, 14);
    ghost.CreateEntity();
    ghost.Entity.Del<game::Health>();  // a destroyable without health goes at the first hit
    auto& shot = Destroyable<game::ObstacleView>("Shot", 90, 16);
    shot.CreateEntity();
    shot.Entity.Get<game::Destroyed>();
    game::Coin& coin = Pickup<game::Coin>("Coin", 90, 18);
    engine::SceneObject& track = OnTrack("Track", 90, 20);
    Build<game::AnalyzeBulletSystem>();

    struct Case {
        const char* What;
        std::vector<engine::SceneObject*> Hits;  // one bullet each, all in one frame
        const ecs::Entity* Target;
        float Health;
        bool Destroy, HitEvent;
    };
    const Case cases[] = {
        {"the last health of a cube, through its collider's object", {&*cube.Alive}, &cube.Entity, 0, true, true},
        {"two bullets on one wall of health 2", {&wall.GetSceneObject(), &*wall.Alive}, &wall.Entity, 0, true, true},
        {"a destroyable without health", {&ghost.GetSceneObject()}, &ghost.Entity, 0, true, false},
        {"an object already destroyed: no damage", {&shot.GetSceneObject()}, &shot.Entity, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<ecs::Entity> bullets;
        for (engine::SceneObject* hit : c.Hits) bullets.push_back(Struck(*world, hit));
        Frame();
        const ecs::Entity& target = *c.Target;
        if (target.Has<game::Health>()) {
            EXPECT_FLOAT_EQ(target.Get<game::Health>().value, c.Health);
        }
        EXPECT_EQ(target.Has<game::Destroy>(), c.Destroy);
        EXPECT_EQ(target.Has<game::HitEvent>(), c.HitEvent);
        for (const ecs::Entity& b : bullets) {
            EXPECT_EQ(b.Get<game::Dead>().Reason, DeadReason::Hit);
            EXPECT_FALSE(b.Has<game::CollisionEnter>());
        }
    }

    // A coin struck is collected; the track only stops the bullet; a struck object gone by now too.
    const ecs::Entity onCoin = Struck(*world, &coin.GetSceneObject());
    const ecs::Entity onTrack = Struck(*world, &track);
    const ecs::Entity onNothing = Struck(*world, nullptr);
    Frame();
    EXPECT_TRUE(coin.Entity.Has<game::Collect>());
    for (const ecs::Entity& b : {onCoin, onTrack, onNothing}) EXPECT_EQ(b.Get<game::Dead>().Reason, DeadReason::Hit);
    EXPECT_EQ(Count<game::Destroy>(), 3) << "nothing else marked";
}

TEST_F(CombatTest, HitsShowTheTwoHitEffectsInTurnStartingWithTheSecond) {
    Build<game::BulletDestroySystem>();
    const engine::Template* expected[] = {&Hit2, &Hit1, &Hit2};
    for (const engine::Template* effect : expected) {
        auto& view = Object("Bullet").AddComponent<game::BulletView>();
        view.Entity = Struck(*world, nullptr);
        view.Entity.Get<game::Bullet>().BulletView = &view;
        view.Entity.Get<game::Dead>().Reason = DeadReason::Hit;
        const int before = Copies(*effect);
        Frame();
        EXPECT_EQ(Copies(*effect), before + 1) << effect->Root->Name;
        EXPECT_FALSE(view.GetSceneObject().ActiveSelf());
    }
}

TEST_F(CombatTest, HeldFireBreaksTheCubesAheadThroughRealPhysics) {
    // Two cubes a few units down the run, one in each gun's line; a third beside them, out of line.
    game::Collectable& left = Cube(90 + 7.6f, 6);   // 0.4 units to the left at the surface
    game::Collectable& right = Cube(90 - 7.6f, 6);  // and to the right
    game::Collectable& aside = Cube(90 - 40, 6);
    Hero(2);
    Build<game::AnalyzeBulletSystem, game::DestroySystem, game::BulletAutoDeadSystem, game::BulletDestroySystem,
          game::ShootingSystem>();
    const int pulses = sdk::Haptic::PulseCount();
    Play(30);
    EXPECT_TRUE(left.Entity.Has<game::Destroyed>());
    EXPECT_TRUE(right.Entity.Has<game::Destroyed>());
    EXPECT_FALSE(aside.Entity.Has<game::Destroy>());
    EXPECT_EQ(gameData.KilledCubes, 2);
    EXPECT_EQ(KillLabel(), "<sprite=0>2");
    EXPECT_EQ(sdk::Haptic::PulseCount() - pulses, 2);
    EXPECT_GE(Copies(Hit1) + Copies(Hit2), 1) << "the bullets that struck were parked with a puff";
    // The broken cubes' collider is gone with their intact look: later bullets fly on past them.
    EXPECT_FALSE(left.Alive->ActiveSelf());
    EXPECT_TRUE(left.Dead->ActiveSelf());
}

}  // namespace
}  // namespace combat_test
