// Track objects becoming entities: the components of each class, cylinder coordinates from the world
// position, the one-frame wait, and entities that go with their objects (or are gone already).
#include "core_fixture.h"
#include "engine/render/components.h"
#include "engine/render/image.h"

namespace core_test {
namespace {

// One object is both the asset and the source of its image. GetImage hands out the address of its
// own Pixels, so a test can tell by pointer which face a material shows, and a Face has to stay in
// place for as long as that pointer is used.
class Face final : public engine::Asset, public engine::ImageSource {
public:
    engine::Image Pixels = engine::MakeSolidImage({1, 0, 0, 1});
    const engine::Image* GetImage() const override { return &Pixels; }
};

class TrackObjectsTest : public CoreTest {
protected:
    // Puts a T on a new scene object and returns the component itself, so a test can still set
    // fields before the first frame runs. The reference is good until that object is destroyed.
    template <class T>
    T& Place(const glm::vec3& position) {
        return Object("Thing", position).AddComponent<T>();
    }
};

TEST_F(TrackObjectsTest, EachClassGetsItsComponentsOneFrameAfterItStarts) {
    // Components every entity of the class has (besides TransformRef and Polar), and which it lacks.
    struct Expect {
        // The table below fills these flags by position, and all nine are bool. A flag added in
        // the middle would shift the later ones without a compile error, so the rows have to
        // change with it.
        bool CoinRef, MultiplierRef, Gravitable, DestroyableRef, Health, CollectableRef, ObstacleRef, EnemyRef, TntRef;
    };
    struct Case {
        const char* What;
        // A reference to the shared base lets one loop read Entity from eight different classes.
        // It also sees the entity made later, since the table is built before any frame has run.
        game::CylinderObject& Object;
        Expect Has;
    };
    auto& coin = Place<game::Coin>({0, 3, 1});
    auto& gate = Place<game::Multiplier>({0, 3, 2});
    auto& decoration = Place<game::GravitableNonDestroy>({0, 3, 3});
    auto& plain = Place<game::Destroyable>({0, 3, 4});
    auto& cube = Place<game::Collectable>({0, 3, 5});
    auto& wall = Place<game::ObstacleView>({0, 3, 6});
    auto& enemy = Place<game::Enemy>({0, 3, 7});
    auto& crate = Place<game::Tnt>({0, 3, 8});
    // Health is set before the first frame so that the entity starts from this value and not from
    // a default. The casts give the braced list a single element type, which a range-for over
    // mixed pointers needs.
    for (game::Destroyable* d : {static_cast<game::Destroyable*>(&plain), static_cast<game::Destroyable*>(&cube),
                                 static_cast<game::Destroyable*>(&wall), static_cast<game::Destroyable*>(&enemy),
                                 static_cast<game::Destroyable*>(&crate)})
        d->Health = 2.5f;
    const Case cases[] = {
        {"coin", coin, {true, false, true, false, false, false, false, false, false}},
        {"multiplier", gate, {false, true, false, false, false, false, false, false, false}},
        {"decoration", decoration, {false, false, true, false, false, false, false, false, false}},
        {"destroyable", plain, {false, false, false, true, true, false, false, false, false}},
        {"cube", cube, {false, false, true, true, true, true, false, false, false}},
        {"obstacle", wall, {false, false, false, true, true, false, true, false, false}},
        {"enemy", enemy, {false, false, false, true, true, false, false, true, false}},
        {"crate", crate, {false, false, true, true, true, false, false, false, true}},
    };

    // The wait is checked from both sides: after one frame no object may have an entity, after the
    // second each must have one.
    EngineFrames(1);
    for (const Case& c : cases) EXPECT_TRUE(c.Object.Entity.IsNull()) << c.What << " waits one frame";
    EngineFrames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ecs::Entity e = c.Object.Entity;
        // This has to stop the test, as the component reads below mean nothing on a dead entity.
        ASSERT_TRUE(e.IsAlive());
        EXPECT_EQ(e.Get<game::TransformRef>().value.Get(), &c.Object.GetTransform());
        EXPECT_EQ(e.Get<game::Polar>().Z, c.Object.GetTransform().Position().z);
        // Comparing Has with the expected flag works in both directions: a component too many
        // fails just like a missing one.
        EXPECT_EQ(e.Has<game::CoinRef>(), c.Has.CoinRef);
        EXPECT_EQ(e.Has<game::MultiplierRef>(), c.Has.MultiplierRef);
        EXPECT_EQ(e.Has<game::Gravitable>(), c.Has.Gravitable);
        EXPECT_EQ(e.Has<game::DestroyableRef>(), c.Has.DestroyableRef);
        EXPECT_EQ(e.Has<game::Health>(), c.Has.Health);
        EXPECT_EQ(e.Has<game::CollectableRef>(), c.Has.CollectableRef);
        EXPECT_EQ(e.Has<game::ObstacleRef>(), c.Has.ObstacleRef);
        EXPECT_EQ(e.Has<game::EnemyRef>(), c.Has.EnemyRef);
        EXPECT_EQ(e.Has<game::TntRef>(), c.Has.TntRef);
        // Get also serves to add a component, as with Moving further down, so health is read only
        // for the classes expected to have it. The value must be found in both Health and
        // DestroyableRef.
        if (c.Has.Health) {
            EXPECT_EQ(e.Get<game::Health>().value, 2.5f);
            EXPECT_EQ(e.Get<game::DestroyableRef>().Health, 2.5f);
            EXPECT_EQ(e.Get<game::DestroyableRef>().value.Get(), &c.Object);
        }
    }
    EXPECT_EQ(coin.Entity.Get<game::CoinRef>().value.Get(), &coin);
    EXPECT_EQ(cube.Entity.Get<game::CollectableRef>().value.Get(), &cube);
    // Eight objects, eight entities: this catches an object that made a second one, which the
    // checks through its own handle would not see.
    EXPECT_EQ(world->GetEntitiesCount(), 8);
}

TEST_F(TrackObjectsTest, CylinderCoordinatesComeFromTheWorldPosition) {
    struct Case {
        glm::vec3 Position;
        game::Polar Expected;
    };
    // Angles are in degrees from the x axis towards y, and the radius is the distance from the z
    // axis. For {3, 4, 1} that is atan2(4, 3) = 53.13 and sqrt(9 + 16) = 5. Straight left gives
    // 180, not -180, and on the axis, where no angle is defined, 0 is expected.
    const Case cases[] = {
        {{0, -3, 10}, {-90, 3, 10}}, {{-3, 0, 0}, {180, 3, 0}},       {{0, 3, -4}, {90, 3, -4}},
        {{4, 0, 2}, {0, 4, 2}},      {{3, 4, 1}, {53.130102f, 5, 1}}, {{0, 0, 7}, {0, 0, 7}},  // on the axis
    };
    std::vector<game::Collectable*> cubes;
    std::vector<game::Coin*> coins;
    for (const Case& c : cases) {
        // Each position is tried with a cube and a coin, because one class has a DestroyableRef
        // and the other does not, yet both must arrive at the same coordinates.
        cubes.push_back(&Place<game::Collectable>(c.Position));
        coins.push_back(&Place<game::Coin>(c.Position));
    }
    EngineFrames(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        for (game::CylinderObject* o :
             {static_cast<game::CylinderObject*>(cubes[i]), static_cast<game::CylinderObject*>(coins[i])}) {
            const game::Polar p = o->Entity.Get<game::Polar>();
            EXPECT_NEAR(p.Angle, cases[i].Expected.Angle, 1e-3f);
            EXPECT_NEAR(p.Radius, cases[i].Expected.Radius, 1e-5f);
            // Z is compared exactly, since it is taken over unchanged, while angle and radius are
            // calculated and get a tolerance.
            EXPECT_EQ(p.Z, cases[i].Expected.Z);
        }
    }
}

TEST_F(TrackObjectsTest, AnEntityGoesWithItsObjectOnlyWhileItIsAlive) {
    // Destroyed before the wait is over: no entity is ever made.
    auto& early = Place<game::Coin>({0, 3, 1});
    auto& sync = Object("Follower").AddComponent<game::SyncToPlayer>();
    EngineFrames(1);
    // One frame has passed, so the coin would have received its entity in the next one.
    engine::Destroy(early.GetSceneObject());
    EngineFrames(2);
    EXPECT_EQ(Count<game::CoinRef>(), 0);
    EXPECT_EQ(world->GetEntitiesCount(), 1) << "only the follower's entity";
    ASSERT_TRUE(sync.Entity.IsAlive());
    EXPECT_TRUE(sync.Entity.Has<game::SyncToPlayerRotation>());
    EXPECT_EQ(sync.Entity.Get<game::TransformRef>().value.Get(), &sync.GetTransform());

    // Collected first: the pickup destroyed the entity, the object's own end then does nothing, even
    // though the id was handed to a new entity in between.
    auto& coin = Place<game::Coin>({0, 3, 2});
    EngineFrames(2);
    ASSERT_TRUE(coin.Entity.IsAlive());
    coin.Entity.Destroy();
    const ecs::Entity newcomer = world->NewEntity();
    newcomer.Get<game::Moving>();
    engine::Destroy(coin.GetSceneObject());
    EngineFrames(1);
    // The coin still held its old handle when it was destroyed. Had it gone by the id alone, it
    // would have taken this entity with it.
    EXPECT_TRUE(newcomer.IsAlive());

    // The object outlives its level's world: the stale handle is refused, nothing is touched.
    auto& survivor = Place<game::Coin>({0, 3, 3});
    EngineFrames(2);
    // The handle is copied because the coin holding the other copy is destroyed below.
    const ecs::Entity stale = survivor.Entity;
    ASSERT_TRUE(stale.IsAlive());
    // The service is withdrawn before the world is freed, so nothing can look up a dangling
    // pointer in between. The fixture's plain pointer is cleared for the same reason.
    engine::Services::Set<ecs::World>(nullptr);
    worldHolder.reset();
    world = nullptr;
    EXPECT_FALSE(stale.IsAlive());
    engine::Destroy(survivor.GetSceneObject());
    engine::Destroy(sync.GetSceneObject());
    // No expectation follows: the test passes by getting through this frame while two objects with
    // stale handles come to their end.
    EngineFrames(1);
}

TEST_F(TrackObjectsTest, ADirectCreationIsKeptAndNotMadeTwice) {
    auto& cube = Place<game::Collectable>({0, 3, 5});
    cube.CreateEntity();
    const ecs::Entity first = cube.Entity;
    // Three frames reach past the point where the wait would have made an entity. The handle shows
    // that the first one was kept, the count that no second one exists beside it.
    EngineFrames(3);
    EXPECT_EQ(cube.Entity, first);
    EXPECT_EQ(Count<game::CollectableRef>(), 1);
}

TEST_F(TrackObjectsTest, WithoutALevelWorldAnObjectStaysWithoutAnEntity) {
    // Only the registered service is taken away; the fixture's world still exists. The object
    // therefore has to cope with a lookup that finds nothing.
    engine::Services::Set<ecs::World>(nullptr);
    auto& coin = Place<game::Coin>({0, 3, 1});
    EngineFrames(2);
    EXPECT_TRUE(coin.Entity.IsNull());
}

TEST_F(TrackObjectsTest, ACubeShowsItsFirstFaceAsSoonAsItHasAnEntity) {
    Face faces[2];
    engine::Material shared;
    auto& cube = Place<game::Collectable>({0, 3, 5});
    cube.Faces = {&faces[0], &faces[1]};
    for (const char* side : {"Front", "Back"}) {
        auto& renderer = Object(side, {}, &cube.GetTransform()).AddComponent<engine::MeshRenderer>();
        // Both sides start from the same material, so a picture written straight into it would
        // show on every other renderer using it.
        renderer.SetSharedMaterial(&shared);
        cube.Renderers.push_back(&renderer);
    }
    auto& blank = Place<game::Collectable>({0, 3, 6});  // no pictures: keeps its material's look
    auto& blankRenderer = Object("Side", {}, &blank.GetTransform()).AddComponent<engine::MeshRenderer>();
    blankRenderer.SetSharedMaterial(&shared);
    blank.Renderers.push_back(&blankRenderer);
    // An empty slot in the list must be passed over when the entity is made.
    blank.Renderers.push_back(nullptr);

    // Called directly, with no frame in between, so the picture checked below can only have been
    // set by the creation itself.
    cube.CreateEntity();
    blank.CreateEntity();
    for (const auto& renderer : cube.Renderers)
        EXPECT_EQ(renderer->DrawMaterial()->GetTexture(engine::Props::BaseMap), faces[0].GetImage());
    EXPECT_EQ(shared.GetTexture(engine::Props::BaseMap), nullptr) << "the shared material is left alone";
    EXPECT_TRUE(blank.Entity.Has<game::CollectableRef>());
    EXPECT_EQ(blankRenderer.DrawMaterial()->GetTexture(engine::Props::BaseMap), nullptr);
}

}  // namespace
}  // namespace core_test
