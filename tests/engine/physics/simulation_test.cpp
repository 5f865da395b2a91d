// Bodies in the fixed step, and the collision and trigger events sent after it.
#include <vector>

#include "physics_fixture.h"

namespace engine::test {
namespace {

// Records what reaches one behaviour.
class Recorder final : public Behaviour {
public:
    struct Seen {
        Ref<SceneObject> Object;
        Ref<Collider> Other;
        glm::vec3 Normal;
    };
    std::vector<Seen> Collisions, Triggers;
    bool DeactivateOnCollision = false;
    void OnCollisionEnter(const Collision& c) override {
        Collisions.push_back({c.Object, c.Collider, c.Normal});
        if (DeactivateOnCollision) GetSceneObject().SetActive(false);
    }
    void OnTriggerEnter(Collider& other) override { Triggers.push_back({&other.GetSceneObject(), &other, {}}); }
};

class SimulationTest : public PhysicsTest {
protected:
    // A body on `root` whose sphere collider sits on a child object, as templates often put it.
    Rigidbody& Thrown(const glm::vec3& at, float radius, int layer = 0) {
        SceneObject& root = Make("Thrown", at, layer);
        auto& body = root.AddComponent<Rigidbody>();
        body.UseGravity = false;
        SceneObject& model = Make("Model", at, layer, &root.GetTransform());
        model.GetTransform().SetPosition(at);
        model.AddComponent<SphereCollider>().Radius = radius;
        return body;
    }
};

TEST_F(SimulationTest, ThrownBodyHittingAStaticBoxReportsOneCollisionToBothSides) {
    BoxCollider& wall = Box("Wall", {0, 0, 5});
    auto& wallLog = wall.GetSceneObject().AddComponent<Recorder>();
    Rigidbody& body = Thrown({0, 0, 0}, 0.25f);
    auto& bodyLog = body.GetSceneObject().AddComponent<Recorder>();
    body.SetVelocity({0, 0, 10});
    Frames(100);  // hits after about 0.43 s

    ASSERT_EQ(bodyLog.Collisions.size(), 1u);
    EXPECT_EQ(bodyLog.Collisions[0].Object.Get(), &wall.GetSceneObject());
    EXPECT_EQ(bodyLog.Collisions[0].Other.Get(), &wall);
    EXPECT_NEAR(bodyLog.Collisions[0].Normal.z, -1.0f, 1e-3f);  // from the wall towards the body
    ASSERT_EQ(wallLog.Collisions.size(), 1u);
    // The wall is told about the body's object, not the child that holds the collider.
    EXPECT_EQ(wallLog.Collisions[0].Object.Get(), &body.GetSceneObject());
    EXPECT_EQ(wallLog.Collisions[0].Other->GetSceneObject().Name, "Model");
    EXPECT_NEAR(wallLog.Collisions[0].Normal.z, 1.0f, 1e-3f);
    // The body was stopped by the wall (Bullet pushes it back out a little) and its transform
    // followed the simulation.
    EXPECT_LT(body.GetTransform().Position().z, 4.3f);
    EXPECT_GT(body.GetTransform().Position().z, 3.0f);
    EXPECT_TRUE(bodyLog.Triggers.empty());
}

TEST_F(SimulationTest, MovedObjectEnteringATriggerIsReportedOnce) {
    BoxCollider& zone = Box("Zone", {0, 0, 5}, {2, 2, 2});
    zone.IsTrigger = true;
    auto& zoneLog = zone.GetSceneObject().AddComponent<Recorder>();
    BoxCollider& walker = Box("Walker", {0, 0, 0});
    auto& walkerLog = walker.GetSceneObject().AddComponent<Recorder>();
    for (int i = 0; i < 60; ++i) {  // walks through the zone and out of it
        walker.GetTransform().SetPosition({0, 0, 0.2f * static_cast<float>(i)});
        Frames(1);
    }
    ASSERT_EQ(zoneLog.Triggers.size(), 1u);
    EXPECT_EQ(zoneLog.Triggers[0].Other.Get(), &walker);
    ASSERT_EQ(walkerLog.Triggers.size(), 1u);
    EXPECT_EQ(walkerLog.Triggers[0].Other.Get(), &zone);
    EXPECT_TRUE(zoneLog.Collisions.empty());

    // Walking back in is a new start of contact, also when a query looks at the move before the
    // step does: the query brings it into the queries, and the step still into the simulation.
    walker.GetTransform().SetPosition({0, 0, 5});
    const auto seen = Physics::Raycast({0, 3, 5}, {0, -1, 0}, 10);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Collider, &walker);
    Frames(2);
    EXPECT_EQ(zoneLog.Triggers.size(), 2u);
}

TEST_F(SimulationTest, LayersThatDoNotTouchAndInactiveObjectsAreNeitherHitNorReported) {
    PhysicsLayers layers;
    layers.Names = {"Default", "Player", "Ghost"};
    layers.Touches = {{"Default", {"Default", "Player"}}, {"Player", {"Default"}}};
    Physics::SetLayers(layers);

    BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone.IsTrigger = true;
    auto& zoneLog = zone.GetSceneObject().AddComponent<Recorder>();
    BoxCollider& ghost = Box("Ghost", {0, 0, 5}, glm::vec3(1), 2);
    BoxCollider& sleeper = Box("Sleeper", {0, 0, 5});
    sleeper.GetSceneObject().SetActive(false);
    Frames(1);
    ghost.GetTransform().SetPosition({0, 0, 0});
    sleeper.GetTransform().SetPosition({0, 0, 0});
    Frames(3);
    EXPECT_TRUE(zoneLog.Triggers.empty());
    EXPECT_FALSE(Physics::Raycast({0, 5, 0.9f}, {0, -1, 0}, 10, Physics::LayerMask("Default")));

    sleeper.GetSceneObject().SetActive(true);
    Frames(1);
    ASSERT_EQ(zoneLog.Triggers.size(), 1u);
    EXPECT_EQ(zoneLog.Triggers[0].Other.Get(), &sleeper);
}

TEST_F(SimulationTest, AHandlerThatDeactivatesItsSideStopsFurtherEventsOfThatContact) {
    BoxCollider& wall = Box("Wall", {0, 0, 3});
    auto& first = wall.GetSceneObject().AddComponent<Recorder>();
    first.DeactivateOnCollision = true;
    auto& second = wall.GetSceneObject().AddComponent<Recorder>();
    Rigidbody& body = Thrown({0, 0, 0}, 0.25f);
    auto& bodyLog = body.GetSceneObject().AddComponent<Recorder>();
    body.SetVelocity({0, 0, 20});
    Frames(30);
    // Either the wall heard first and left (the body hears nothing), or the body heard first.
    EXPECT_LE(first.Collisions.size(), 1u);
    EXPECT_TRUE(second.Collisions.empty());
    EXPECT_FALSE(wall.IsInWorld());
    EXPECT_LE(bodyLog.Collisions.size(), 1u);
    EXPECT_EQ(first.Collisions.size(), 1u);
}

TEST_F(SimulationTest, DestroyedCollidersLeaveTheWorldAtOnce) {
    Rigidbody& body = Thrown({0, 0, 0}, 0.25f);
    BoxCollider& wall = Box("Wall", {0, 0, 2});
    Frames(1);
    body.SetVelocity({0, 0, 10});
    Frames(5);
    // Removed between steps while a contact may be pending: nothing may touch it afterwards.
    Destroy(&wall);
    Destroy(body.GetSceneObject());
    Frames(3);
    EXPECT_EQ(Module->ColliderCount(), 0u);
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 20));
}

TEST_F(SimulationTest, KinematicBodySwitchedToDynamicFliesOffAlongTheImpulse) {
    SceneObject& enemy = Make("Enemy", {0, 5, 0});
    auto& body = enemy.AddComponent<Rigidbody>();
    body.IsKinematic = true;
    body.UseGravity = false;
    body.Mass = 2;
    enemy.AddComponent<BoxCollider>();
    Frames(2);
    // Kinematic: the transform leads, gravity and forces do nothing.
    enemy.GetTransform().SetPosition({0, 5, 1});
    body.AddForce({0, 0, 100}, ForceMode::Impulse);
    Frames(5);
    EXPECT_NEAR(enemy.GetTransform().Position().z, 1.0f, 1e-5f);
    EXPECT_NEAR(enemy.GetTransform().Position().y, 5.0f, 1e-5f);

    body.IsKinematic = false;
    body.UseGravity = true;
    body.AddForce({0, 0, 10}, ForceMode::Impulse);  // 10 N s on 2 kg
    EXPECT_NEAR(body.Velocity().z, 5.0f, 1e-4f);
    Frames(10);  // 0.2 s
    const glm::vec3 p = enemy.GetTransform().Position();
    EXPECT_NEAR(p.z, 1.0f + 5.0f * 0.2f, 0.02f);
    EXPECT_NEAR(p.y, 5.0f - 0.5f * 9.81f * 0.2f * 0.2f, 0.03f);
    EXPECT_NEAR(body.Velocity().y, -9.81f * 0.2f, 1e-3f);
}

TEST_F(SimulationTest, ForceModesAndSleep) {
    SceneObject& o = Make("Body", {0, 0, 0});
    auto& body = o.AddComponent<Rigidbody>();
    body.Mass = 4;
    body.UseGravity = false;
    o.AddComponent<SphereCollider>();
    struct Case {
        ForceMode Mode;
        glm::vec3 Expect;
    };
    // Force and Acceleration act over one 0.02 s step; the others at once.
    for (const Case& c :
         {Case{ForceMode::Force, {0.02f * 10 / 4, 0, 0}}, Case{ForceMode::Acceleration, {0.02f * 10, 0, 0}},
          Case{ForceMode::Impulse, {10.0f / 4, 0, 0}}, Case{ForceMode::VelocityChange, {10, 0, 0}}}) {
        body.SetVelocity({0, 0, 0});
        body.AddForce({10, 0, 0}, c.Mode);
        Frames(1);
        EXPECT_NEAR(glm::distance(body.Velocity(), c.Expect), 0.0f, 1e-4f) << static_cast<int>(c.Mode);
    }
    body.AddForce({1000, 0, 0}, ForceMode::Force);
    body.Sleep();
    const glm::vec3 before = o.GetTransform().Position();
    Frames(5);
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    EXPECT_NEAR(glm::distance(o.GetTransform().Position(), before), 0.0f, 1e-6f);
    body.WakeUp();
    body.AddForce({0, 1, 0}, ForceMode::VelocityChange);
    Frames(1);
    EXPECT_GT(o.GetTransform().Position().y, before.y);
}

TEST_F(SimulationTest, FastSmallBodiesDoNotPassThroughACube) {
    BoxCollider& cube = Box("Cube", {0, 0, 10});
    auto& cubeLog = cube.GetSceneObject().AddComponent<Recorder>();
    for (float speed : {40.0f, 400.0f}) {
        SCOPED_TRACE(speed);
        cubeLog.Collisions.clear();
        Rigidbody& bullet = Thrown({0, 0, 0}, 0.1f);
        bullet.Mass = 0.1f;
        bullet.AddForce({0, 0, speed}, ForceMode::VelocityChange);
        Frames(50);
        EXPECT_LT(bullet.GetTransform().Position().z, 9.5f);
        EXPECT_EQ(cubeLog.Collisions.size(), 1u);
        Destroy(bullet.GetSceneObject());
        Frames(1);
    }
}

TEST_F(SimulationTest, PooledBodyMovedByGameCodeStartsFromItsNewPlace) {
    Rigidbody& bullet = Thrown({0, 0, 0}, 0.1f);
    bullet.SetVelocity({0, 0, 10});
    Frames(5);
    // Parked and reused, as a bullet pool does: sleep, deactivate, move, activate, launch.
    bullet.Sleep();
    SceneObject& o = bullet.GetSceneObject();
    o.SetActive(false);
    o.GetTransform().SetPosition({5, 0, 0});
    Frames(2);
    o.SetActive(true);
    bullet.AddForce({0, 0, 10}, ForceMode::VelocityChange);
    Frames(10);
    const glm::vec3 p = o.GetTransform().Position();
    EXPECT_NEAR(p.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.z, 2.0f, 0.02f);
    // The child collider went along, for queries too.
    const auto hit = Physics::Raycast({5, 5, p.z}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Transform, &o.GetTransform());
}

}  // namespace
}  // namespace engine::test
