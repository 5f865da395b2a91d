// The run's reactions around the character: the fall into the water, the cubes' new faces after a
// hit, and the enemy's detector, which only the character sets off.
#include "game/contact/falls_and_hits.h"

#include "engine/core/random.h"
#include "game/core/track_fixture.h"

// Counts every allocation of this test program (the benchmarks' counting operator new).
#include "../../../bench/alloc_counter.h"

namespace contact_test {
namespace {

using game::States;

class FallsAndHitsTest : public track_test::TrackTest {
protected:
    // The character's entity at `radius` from the axis, with its view.
    ecs::Entity Character(float radius) {
        engine::SceneObject& body = OnTrack("Hero", 90, 20, radius - 3);
        auto& view = body.AddComponent<game::PlayerView>();
        ecs::Entity hero = world->NewEntity();
        hero.Get<game::PlayerRef>().view = &view;
        hero.Get<game::Polar>() = game::Polar{90, radius, 20};
        view.Entity = hero;
        return hero;
    }

    const engine::Image* Shown(const game::Collectable& cube) {
        return cube.Renderers[0]->ResolvedTexture(engine::Props::BaseMap);
    }
};

TEST_F(FallsAndHitsTest, ACharacterMoreThanAUnitBelowTheSurfaceInARunHasFallenIntoTheWater) {
    struct Case {
        const char* What;
        float Radius;
        States State;
        bool Fallen;
    };
    const Case cases[] = {
        {"0.99 below: still safe", 2.01f, States::Playing, false},
        {"1.01 below: in the water", 1.99f, States::Playing, true},
        {"in the water before the run", 1.5f, States::BeforeStart, false},
        {"in the water after a loss", 1.5f, States::Lose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        gameData.State = c.State;
        Character(c.Radius);
        Build<game::AnalyzeWaterSystem>();
        Frame();
        EXPECT_EQ(Pending(), c.Fallen ? std::vector<States>{States::Lose} : std::vector<States>{});
        EXPECT_EQ(Copies(Splash), c.Fallen ? 1 : 0);
        EXPECT_EQ(Sounds(), c.Fallen ? 1u : 0u);
        TearDown();
    }
}

TEST_F(FallsAndHitsTest, AHitOnACubeGivesEveryLiveCubeNewFacesAndLeavesTheRestAlone) {
    engine::Random::Seed(1);
    std::vector<game::Collectable*> cubes;
    for (int i = 0; i < 20; ++i) cubes.push_back(&Cube(90, 10.0f + 1.5f * static_cast<float>(i), {&FaceA, &FaceB}));
    game::Collectable& broken = *cubes.back();
    broken.Entity.Get<game::Destroyed>();
    auto& wall = Destroyable<game::ObstacleView>("Wall", 90, 50, 5);
    wall.CreateEntity();
    Build<game::HitSystem>();
    const auto countB = [&] {
        int n = 0;
        for (const game::Collectable* cube : cubes) n += Shown(*cube) == FaceB.GetImage();
        return n;
    };
    for (const game::Collectable* cube : cubes) ASSERT_EQ(Shown(*cube), FaceA.GetImage()) << "the first face at first";

    wall.Entity.Get<game::HitEvent>();
    Frame();
    EXPECT_EQ(countB(), 0) << "a hit on a wall re-draws nothing";

    cubes.front()->Entity.Get<game::HitEvent>();
    Frame();
    // One draw a cube: twenty draws from two pictures show both.
    EXPECT_GT(countB(), 0);
    EXPECT_LT(countB(), 19);
    EXPECT_EQ(Shown(broken), FaceA.GetImage()) << "a destroyed cube keeps its face";
    for (const game::Collectable* cube : cubes) {
        const engine::Image* face = Shown(*cube);
        EXPECT_TRUE(face == FaceA.GetImage() || face == FaceB.GetImage());
    }
}

// The faces seeded hits give, pinned: one draw a renderer, cube after cube in the order the cubes
// came, so that a replayed run shows the very same faces. Between the hits a cube is shot down, one
// goes away with its object, one loses a renderer and a new one arrives: none of the gone is
// written or draws, and the new one draws after the others.
TEST_F(FallsAndHitsTest, SeededHitsDrawTheSameFacesCubeAfterCube) {
    track_test::Face faceC{{0, 1, 0, 1}};
    engine::AudioClip noPicture;  // in a cube's Faces by mistake: drawn, but the face stays as it is
    const std::vector<engine::Asset*> three{&FaceA, &FaceB, &faceC};
    engine::Random::Seed(7);
    std::vector<game::Collectable*> cubes;
    for (int i = 0; i < 6; ++i) cubes.push_back(&Cube(90, 10.0f + 1.5f * static_cast<float>(i), three));
    // A second renderer on cube 1, and a face that is no picture on cube 2.
    game::Collectable& twoSided = *cubes[1];
    twoSided.Renderers.push_back(&Child("Back", *twoSided.Alive).AddComponent<engine::MeshRenderer>());
    cubes.push_back(&Cube(90, 30, {&FaceB, &noPicture}));
    Build<game::HitSystem>();
    // Cube 1 gets its second renderer before its entity, as a template's cube has all of them.
    twoSided.Entity.Destroy();
    twoSided.CreateEntity();

    // 0, 1, 2: the picture each renderer shows (A, B, C); 9: none of them.
    const auto shown = [&](const game::Collectable& cube) {
        std::vector<int> out;
        for (const auto& renderer : cube.Renderers) {
            const engine::Image* image = renderer ? renderer->ResolvedTexture(engine::Props::BaseMap) : nullptr;
            out.push_back(image == FaceA.GetImage()   ? 0
                          : image == FaceB.GetImage() ? 1
                          : image == faceC.GetImage() ? 2
                                                      : 9);
        }
        return out;
    };
    // After the hit, the generator's next number: it tells how many draws the hit took.
    const auto hit = [&](game::Collectable& cube) {
        cube.Entity.Get<game::HitEvent>();
        Frame();
        cube.Entity.Del<game::HitEvent>();
        return engine::Random::Range(0, 1 << 30);
    };
    const auto all = [&] {
        std::vector<std::vector<int>> out;
        for (const game::Collectable* cube : cubes) out.push_back(shown(*cube));
        return out;
    };

    const int afterFirst = hit(*cubes[0]);
    const std::vector<std::vector<int>> first = all();

    cubes[3]->Entity.Get<game::Destroyed>();                    // shot down: keeps its face
    engine::Destroy(cubes[4]->GetSceneObject());                // gone with its object
    engine::Destroy(cubes[5]->Renderers[0]->GetSceneObject());  // a renderer gone
    EngineFrames(1);
    cubes.erase(cubes.begin() + 4);
    cubes.push_back(&Cube(270, 40, three));
    const int afterSecond = hit(*cubes[0]);
    const std::vector<std::vector<int>> second = all();

    EXPECT_EQ(first, (std::vector<std::vector<int>>{{0}, {2, 1}, {2}, {0}, {1}, {2}, {1}}));
    EXPECT_EQ(second, (std::vector<std::vector<int>>{{0}, {1, 0}, {0}, {0}, {9}, {1}, {0}}));
    EXPECT_EQ(second[3], first[3]) << "a destroyed cube keeps its face";
    EXPECT_EQ(afterFirst, 1050108247);
    EXPECT_EQ(afterSecond, 450297482);
}

TEST_F(FallsAndHitsTest, AHitAfterTheFirstAllocatesNothing) {
    engine::Random::Seed(3);
    std::vector<game::Collectable*> cubes;
    for (int i = 0; i < 60; ++i) cubes.push_back(&Cube(90, 10.0f + 1.5f * static_cast<float>(i), {&FaceA, &FaceB}));
    Build<game::HitSystem>();
    const auto hit = [&] {
        cubes.front()->Entity.Get<game::HitEvent>();
        Frame();
        cubes.front()->Entity.Del<game::HitEvent>();
    };
    hit();
    const auto before = bench::AllocationCount();
    int showingB = 0;
    for (int i = 0; i < 3; ++i) {
        hit();
        for (const game::Collectable* cube : cubes) showingB += Shown(*cube) == FaceB.GetImage();
    }
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    EXPECT_GT(showingB, 0) << "the counted hits did draw faces";
}

TEST_F(FallsAndHitsTest, TheDetectorOfAnEnemyIsSetOffByTheCharacterAlone) {
    struct Case {
        const char* What;
        bool IsCharacter;
        bool OwnerAlive;
        bool Collision;
    };
    const Case cases[] = {
        {"the character walks in", true, true, true},
        {"something else comes in", false, true, false},
        {"the character, after the enemy's entity went", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetUp();
        game::Enemy& enemy = Enemy(90, 10);
        auto& detector = enemy.Detector->AddComponent<game::DeathDetector>();
        // A moving body with a collider, a child of the character's object when it is the character.
        engine::SceneObject& mover = OnTrack("Mover", 90, 4);
        if (c.IsCharacter) mover.AddComponent<game::PlayerView>();
        engine::SceneObject& part = Child("Part", mover);
        auto& body = mover.AddComponent<engine::Rigidbody>();
        body.IsKinematic = true;
        part.AddComponent<engine::CapsuleCollider>().Radius = 0.3f;
        Build<>();
        Play(2);
        EXPECT_EQ(detector.CylinderObject.Get(), &enemy) << "found on its own";
        const ecs::Entity owner = enemy.Entity;
        if (!c.OwnerAlive) owner.Destroy();
        game::Helper::SetFromPolar(mover.GetTransform(), game::Polar{90, 3, 10});
        Play(2);
        if (c.OwnerAlive) {
            EXPECT_EQ(owner.Has<game::PlayerCollision>(), c.Collision);
        }
        EXPECT_EQ(Count<game::PlayerCollision>(), c.Collision ? 1 : 0);
        TearDown();
    }
}

}  // namespace
}  // namespace contact_test
