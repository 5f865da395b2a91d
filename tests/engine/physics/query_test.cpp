// Ray and sphere queries: what they find, what they skip, and agreement with Bullet's own rayTest.
#include <algorithm>
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <set>

#include "engine/physics/physics_internal.h"
#include "physics_fixture.h"

namespace engine::test {
namespace {

enum : int { kDefault = 0, kGround = 2, kObstacle = 3, kCube = 4, kTrigger = 8 };

// Bullet's nearest hit, triggers ignored as our queries do by default.
struct BulletNearest final : btCollisionWorld::ClosestRayResultCallback {
    BulletNearest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
        m_collisionFilterGroup = -1;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
};

Collider* BulletRay(PhysicsModule& m, const glm::vec3& from, const glm::vec3& to, glm::vec3& point) {
    m.Sync();
    BulletNearest cb(ToBt(from), ToBt(to));
    m.World().rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    if (!cb.hasHit()) return nullptr;
    point = ToGlm(cb.m_hitPointWorld);
    const btCollisionObject* o = cb.m_collisionObject;
    if (o->getUserIndex() == static_cast<int>(Owner::Collider)) return static_cast<Collider*>(o->getUserPointer());
    return PhysicsAccess::Children(*static_cast<const Rigidbody*>(o->getUserPointer())).front();
}

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // A track along Z, cubes and an obstacle standing on it, a trigger in front of them.
        SceneObject& track = Make("Track", {0, 0, 0}, kGround);
        auto& cyl = track.AddComponent<CylinderCollider>();
        cyl.Radius = 3;
        cyl.Height = 100;
        Box("CubeA", {0, 3.5f, 5}, glm::vec3(1), kCube);
        Box("Wall", {0, 3.5f, 8}, glm::vec3(1), kObstacle);
        Box("Gate", {0, 3.5f, 2}, glm::vec3(1), kTrigger).IsTrigger = true;
        SceneObject& ball = Make("Ball", {0, 6, 20}, kDefault);
        ball.AddComponent<SphereCollider>().Radius = 1;
        SceneObject& pill = Make("Pill", {6, 0, 0}, kDefault);
        auto& capsule = pill.AddComponent<CapsuleCollider>();
        capsule.Radius = 0.5f;
        capsule.Height = 3;  // along Y: caps at y = +-1.5
        // A kinematic body whose collider sits on a child object.
        SceneObject& crate = Make("Crate", {-6, 0, 0}, kObstacle);
        crate.AddComponent<Rigidbody>().IsKinematic = true;
        SceneObject& lid = Make("Lid", {-6, 1, 0}, kObstacle, &crate.GetTransform());
        lid.GetTransform().SetPosition({-6, 1, 0});
        lid.AddComponent<BoxCollider>().Size = {2, 0.5f, 2};
        // Turned 45 degrees about Y, standing far down the track.
        BoxCollider& turned = Box("Turned", {0, 4, 40}, glm::vec3(1, 2, 1), kCube);
        turned.GetTransform().SetRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    }
    std::string NameOf(const std::optional<RaycastHit>& h) { return h ? h->Collider->GetSceneObject().Name : ""; }
};

struct RayCase {
    const char* What;
    glm::vec3 Origin, Direction;
    float Length;
    uint32_t Mask;
    QueryTriggers Triggers;
    const char* Expect;  // object name, "" for no hit
    float Distance;
    glm::vec3 Normal;
};

TEST_F(QueryTest, RayCasesFindTheRightColliderDistanceAndNormal) {
    const uint32_t all = AllLayers;
    const uint32_t noCubes = all & ~(1u << kCube);
    const RayCase cases[] = {
        {"nearest of several, trigger ignored",
         {0, 3.5f, 0},
         {0, 0, 1},
         20,
         all,
         QueryTriggers::Ignore,
         "CubeA",
         4.5f,
         {0, 0, -1}},
        {"trigger seen when asked", {0, 3.5f, 0}, {0, 0, 1}, 20, all, QueryTriggers::Collide, "Gate", 1.5f, {0, 0, -1}},
        {"mask excludes the nearest",
         {0, 3.5f, 0},
         {0, 0, 1},
         20,
         noCubes,
         QueryTriggers::Ignore,
         "Wall",
         7.5f,
         {0, 0, -1}},
        {"direction need not be unit",
         {0, 3.5f, 0},
         {0, 0, 7},
         20,
         all,
         QueryTriggers::Ignore,
         "CubeA",
         4.5f,
         {0, 0, -1}},
        {"short of the face", {0, 3.5f, 0}, {0, 0, 1}, 4.4f, all, QueryTriggers::Ignore, "", 0, {}},
        {"just reaching the face",
         {0, 3.5f, 0},
         {0, 0, 1},
         4.6f,
         all,
         QueryTriggers::Ignore,
         "CubeA",
         4.5f,
         {0, 0, -1}},
        {"cylinder side from above",
         {0.5f, 10, 30},
         {0, -1, 0},
         20,
         all,
         QueryTriggers::Ignore,
         "Track",
         10 - std::sqrt(9 - 0.25f),
         {0.5f / 3, std::sqrt(9 - 0.25f) / 3, 0}},
        {"cylinder side from the side",
         {10, 0, -20},
         {-1, 0, 0},
         20,
         all,
         QueryTriggers::Ignore,
         "Track",
         7,
         {1, 0, 0}},
        {"cylinder end cap", {1, 1, 60}, {0, 0, -1}, 20, all, QueryTriggers::Ignore, "Track", 10, {0, 0, 1}},
        {"probe onto a cube top",
         {0, 4.65f, 5.2f},
         {0, -1, 0},
         0.8f,
         all,
         QueryTriggers::Ignore,
         "CubeA",
         0.65f,
         {0, 1, 0}},
        {"origin inside the track is not a hit", {0, 0, 0}, {0, 1, 0}, 2, all, QueryTriggers::Ignore, "", 0, {}},
        {"origin inside a cube sees what lies beyond",
         {0, 3.5f, 5},
         {0, 0, 1},
         10,
         all,
         QueryTriggers::Ignore,
         "Wall",
         2.5f,
         {0, 0, -1}},
        {"sphere", {0, 6, 10}, {0, 0, 1}, 20, all, QueryTriggers::Ignore, "Ball", 9, {0, 0, -1}},
        {"capsule side", {9, 0.5f, 0}, {-1, 0, 0}, 10, all, QueryTriggers::Ignore, "Pill", 2.5f, {1, 0, 0}},
        {"capsule cap", {6, 9, 0}, {0, -1, 0}, 10, all, QueryTriggers::Ignore, "Pill", 7.5f, {0, 1, 0}},
        {"turned box",
         {0.2f, 4, 35},
         {0, 0, 1},
         10,
         all,
         QueryTriggers::Ignore,
         "Turned",
         5.2f - 0.5f / std::sqrt(0.5f),
         {std::sqrt(0.5f), 0, -std::sqrt(0.5f)}},
        {"no direction", {0, 3.5f, 0}, {0, 0, 0}, 20, all, QueryTriggers::Ignore, "", 0, {}},
        {"negative length", {0, 3.5f, 0}, {0, 0, 1}, -1, all, QueryTriggers::Ignore, "", 0, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto hit = Physics::Raycast(c.Origin, c.Direction, c.Length, c.Mask, c.Triggers);
        ASSERT_EQ(NameOf(hit), c.Expect);
        if (!hit) continue;
        EXPECT_NEAR(hit->Distance, c.Distance, 1e-4f);
        const glm::vec3 expectPoint = c.Origin + glm::normalize(c.Direction) * c.Distance;
        EXPECT_NEAR(glm::distance(hit->Point, expectPoint), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(hit->Normal, c.Normal), 0.0f, 1e-4f);
        EXPECT_EQ(hit->Transform, &hit->Collider->GetTransform());
        if (c.Triggers == QueryTriggers::Ignore && c.Mask == all) {
            // The same ray through Bullet's rayTest: the same collider at the same point. Bullet's
            // convex cast is exact on boxes and spheres but only converges to a few thousandths on
            // cylinders and capsules (ours is checked against the exact answer above).
            glm::vec3 bulletPoint;
            EXPECT_EQ(BulletRay(*Module, c.Origin, c.Origin + glm::normalize(c.Direction) * c.Length, bulletPoint),
                      hit->Collider);
            const auto kind = hit->Collider->GetWorldShape().Type;
            const bool exact = kind == WorldShape::Kind::Box || kind == WorldShape::Kind::Sphere;
            EXPECT_NEAR(glm::distance(bulletPoint, hit->Point), 0.0f, exact ? 1e-4f : 5e-3f);
        }
    }
}

TEST_F(QueryTest, ColliderOnAChildOfABodyReportsTheBodysTransform) {
    SceneObject* crate = ActiveScene().Find("Crate");
    const auto hit = Physics::Raycast({-6, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Collider->GetSceneObject().Name, "Lid");
    EXPECT_EQ(hit->Transform, &crate->GetTransform());
    EXPECT_EQ(hit->Collider->GetAttachedRigidbody(), crate->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit->Distance, 5 - 1.25f, 1e-4f);

    // Moving the kinematic body carries the child collider with it, for queries as for Bullet.
    crate->GetTransform().SetPosition({-6, 2, 0});
    const auto moved = Physics::Raycast({-6, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->Distance, 5 - 3.25f, 1e-4f);
    glm::vec3 point;
    EXPECT_EQ(BulletRay(*Module, {-6, 5, 0}, {-6, -5, 0}, point), moved->Collider);
    EXPECT_NEAR(glm::distance(point, moved->Point), 0.0f, 1e-4f);
}

TEST_F(QueryTest, MovedInactiveAndRemovedCollidersAreSeenAsTheyAreNow) {
    SceneObject* cube = ActiveScene().Find("CubeA");
    const glm::vec3 from{0, 3.5f, 0}, ahead{0, 0, 1};
    cube->GetTransform().SetPosition({0, 3.5f, 3});
    EXPECT_NEAR(Physics::Raycast(from, ahead, 20)->Distance, 2.5f, 1e-4f);

    cube->SetActive(false);
    EXPECT_EQ(NameOf(Physics::Raycast(from, ahead, 20)), "Wall");
    cube->GetTransform().SetPosition({0, 3.5f, 1});  // moved while inactive
    cube->SetActive(true);
    EXPECT_NEAR(Physics::Raycast(from, ahead, 20)->Distance, 0.5f, 1e-4f);

    Destroy(cube->GetComponent<BoxCollider>());
    Runtime::Get().EndOfFrame();
    EXPECT_EQ(NameOf(Physics::Raycast(from, ahead, 20)), "Wall");

    // A scaled parent scales the collider.
    SceneObject* wall = ActiveScene().Find("Wall");
    wall->GetTransform().SetLocalScale({1, 1, 3});
    EXPECT_NEAR(Physics::Raycast(from, ahead, 20)->Distance, 6.5f, 1e-4f);
}

// Colliders that share a transform each follow every move of it, however the moves and the
// queries between them fall: each keeps its own record of the moves it has seen.
TEST_F(QueryTest, CollidersSharingATransformEachFollowItsMoves) {
    SceneObject& pair = Make("Pair", {0, 3.5f, 60}, kCube);
    pair.AddComponent<BoxCollider>();
    SphereCollider& ahead = pair.AddComponent<SphereCollider>();
    ahead.Radius = 0.25f;
    ahead.Center = {0, 0, 2};  // a ball two units in front of the box
    const glm::vec3 down{0, -1, 0};
    const auto heightAt = [&](float z) {
        const std::optional<RaycastHit> h = Physics::Raycast({0, 10, z}, down, 20, 1u << kCube);
        return h && h->Collider->GetSceneObject().Name == "Pair" ? 10 - h->Distance : -1.0f;
    };
    EXPECT_NEAR(heightAt(60), 4.0f, 1e-4f);
    EXPECT_NEAR(heightAt(62), 3.75f, 1e-4f);
    for (const float z : {70.0f, 71.0f, 80.0f}) {
        pair.GetTransform().SetPosition({0, 3.5f, z});
        if (z != 71.0f) {  // two moves before the next query, and one after each
            EXPECT_NEAR(heightAt(z), 4.0f, 1e-4f) << z;
            EXPECT_NEAR(heightAt(z + 2), 3.75f, 1e-4f) << z;
            EXPECT_LT(heightAt(60), 0.0f) << z;
            EXPECT_LT(heightAt(62), 0.0f) << z;
        }
    }
}

// How far a point lies off the surface of a shape (0 on it).
float OffSurface(const WorldShape& s, const glm::vec3& p) {
    const glm::vec3 rel = p - s.Centre;
    const float axial = glm::dot(rel, s.AxisZ);
    const float radial = glm::length(rel - axial * s.AxisZ);
    switch (s.Type) {
        case WorldShape::Kind::Sphere:
            return std::abs(glm::length(rel) - s.Half.x);
        case WorldShape::Kind::Capsule: {
            const float a = std::clamp(axial, -s.Half.y, s.Half.y);
            return std::abs(glm::length(rel - a * s.AxisZ) - s.Half.x);
        }
        case WorldShape::Kind::Cylinder:
            return std::abs(std::max(radial - s.Half.x, std::abs(axial) - s.Half.y));
        case WorldShape::Kind::Box:
            break;
    }
    float worst = -1e9f;
    const glm::vec3 axes[3] = {s.AxisX, s.AxisY, s.AxisZ};
    for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(glm::dot(rel, axes[i])) - s.Half[i]);
    return std::abs(worst);
}

TEST_F(QueryTest, NearestHitAgreesWithBulletsRayTestFromEverySide) {
    // Random rays at every kind of shape. Bullet's convex cast stops short of the exact surface by up
    // to a tenth of a unit on oblique rays (its convergence tolerance), so here the collider must be
    // Bullet's and our point must lie on the surface itself; the case table above compares points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<std::pair<glm::vec3, glm::vec3>> rays;
    auto aimAt = [&](const glm::vec3& target, const glm::vec3& spread, float from) {
        const glm::vec3 dir = glm::normalize(glm::vec3(u(rng), u(rng), u(rng)));
        const glm::vec3 t = target + spread * glm::vec3(u(rng), u(rng), u(rng));
        rays.emplace_back(t - dir * from, t + dir * from);
    };
    for (int i = 0; i < 60; ++i) {
        aimAt({0, 6, 20}, glm::vec3(0.5f), 4);     // sphere
        aimAt({6, 0, 0}, glm::vec3(0.3f), 4);      // capsule
        aimAt({0, 3, 30}, glm::vec3(0.3f), 5);     // track side
        aimAt({0, 3.5f, 8}, glm::vec3(0.4f), 3);   // cube
        aimAt({0, 4, 40}, {0.3f, 0.8f, 0.3f}, 3);  // turned box
        aimAt({-6, 1, 0}, {0.9f, 0.2f, 0.9f}, 3);  // the lid on a body
    }
    int flat = 0, curved = 0;
    for (const auto& [from, to] : rays) {
        SCOPED_TRACE(testing::Message() << "from " << from.x << "," << from.y << "," << from.z << " to " << to.x << ","
                                        << to.y << "," << to.z);
        // A ray starting inside a shape (or within Bullet's tolerance of it) is answered differently
        // on purpose: ours looks past that shape.
        bool inside = false;
        for (auto& o : ActiveScene().Objects())
            if (auto* c = o->GetComponent<Collider>(); c && SphereTouchesShape(c->GetWorldShape(), from, 0.05f))
                inside = true;
        if (inside) continue;
        glm::vec3 bulletPoint;
        Collider* bullet = BulletRay(*Module, from, to, bulletPoint);
        const auto ours = Physics::Raycast(from, to - from, glm::length(to - from));
        // Within Bullet's margin of a box edge its rounded edge and our sharp one differ.
        const auto nearEdge = [](const std::optional<RaycastHit>& h) {
            if (!h || h->Collider->GetWorldShape().Type != WorldShape::Kind::Box) return false;
            const WorldShape& s = h->Collider->GetWorldShape();
            const glm::vec3 rel = h->Point - s.Centre;
            const glm::vec3 axes[3] = {s.AxisX, s.AxisY, s.AxisZ};
            int onFace = 0;
            for (int i = 0; i < 3; ++i)
                if (s.Half[i] - std::abs(glm::dot(rel, axes[i])) < 0.05f) ++onFace;
            return onFace > 1;
        };
        if (nearEdge(ours)) continue;
        // A grazing ray passes within Bullet's tolerance of the surface, where Bullet may call it either
        // way: a hit it reports that we do not must lie that close to the shape, and one we report
        // that it does not must meet the surface at a glancing angle.
        const glm::vec3 dir = glm::normalize(to - from);
        if (bullet && !ours) {
            EXPECT_LT(OffSurface(bullet->GetWorldShape(), bulletPoint), 0.05f) << bullet->GetSceneObject().Name;
            continue;
        }
        if (!bullet) {
            if (ours) {
                EXPECT_LT(std::abs(glm::dot(ours->Normal, dir)), 0.3f) << ours->Collider->GetSceneObject().Name;
            }
            continue;
        }
        ASSERT_EQ(bullet, ours->Collider) << ours->Collider->GetSceneObject().Name;
        const WorldShape& shape = ours->Collider->GetWorldShape();
        EXPECT_LT(OffSurface(shape, ours->Point), 1e-4f);
        if (std::abs(glm::dot(ours->Normal, dir)) > 0.3f) {
            EXPECT_LT(glm::distance(bulletPoint, ours->Point), 0.2f);
        }
        ++(shape.Type == WorldShape::Kind::Box ? flat : curved);
    }
    EXPECT_GT(flat, 60);
    EXPECT_GT(curved, 60);
}

TEST_F(QueryTest, RaycastNonAllocFillsTheSlotsItHas) {
    // A row of ten cubes down the track's top, and one off to the side.
    for (int i = 0; i < 10; ++i) Box("Row" + std::to_string(i), {0, 3.5f, 60.5f + 2 * i}, glm::vec3(1), kCube);
    std::array<RaycastHit, 16> hits;
    const glm::vec3 from{0, 3.5f, 55}, ahead{0, 0, 1};

    const int all = Physics::RaycastNonAlloc(from, ahead, 100, hits, 1u << kCube);
    ASSERT_EQ(all, 10);
    std::set<Collider*> seen;
    for (int i = 0; i < all; ++i) {
        const RaycastHit& h = hits[static_cast<size_t>(i)];
        seen.insert(h.Collider);
        const float expect = 5 + 2 * std::stof(h.Collider->GetSceneObject().Name.substr(3));
        EXPECT_NEAR(h.Distance, expect, 1e-4f);
        EXPECT_NEAR(glm::distance(h.Point, from + ahead * expect), 0.0f, 1e-4f);
    }
    EXPECT_EQ(seen.size(), 10u);

    // Fewer slots than hits: the nearest ones, from wherever along the row the ray starts.
    for (const float start : {55.0f, 63.5f}) {
        const glm::vec3 at{0, 3.5f, start};
        const int some = Physics::RaycastNonAlloc(at, ahead, 100, std::span(hits).first(4), 1u << kCube);
        ASSERT_EQ(some, 4);
        std::set<std::string> nearest;
        for (int i = 0; i < some; ++i) nearest.insert(hits[static_cast<size_t>(i)].Collider->GetSceneObject().Name);
        const int first = start < 60 ? 0 : 2;
        std::set<std::string> expect;
        for (int k = first; k < first + 4; ++k) expect.insert("Row" + std::to_string(k));
        EXPECT_EQ(nearest, expect) << "from z = " << start;
    }

    EXPECT_EQ(Physics::RaycastNonAlloc(from, ahead, 100, std::span<RaycastHit>{}, 1u << kCube), 0);
    // The length limit holds for every hit: the first three cubes only.
    EXPECT_EQ(Physics::RaycastNonAlloc(from, ahead, 10, hits, 1u << kCube), 3);
    // A probe starting inside the cube it belongs to sees only the track under it.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 3.65f, 5}, {0, -1, 0}, 0.8f, hits), 1);
    EXPECT_EQ(hits[0].Collider->GetSceneObject().Name, "Track");
}

TEST_F(QueryTest, OverlapSphereFindsExactlyTheCollidersWithinItsRadius) {
    // Small spheres on a grid around a centre far from the other objects, at known distances.
    const glm::vec3 centre{50, 50, 50};
    std::vector<std::pair<Collider*, float>> placed;  // collider, distance from centre to its surface
    for (int x = -4; x <= 4; ++x)
        for (int y = -4; y <= 4; y += 2)
            for (int z = -2; z <= 2; z += 2) {
                SceneObject& o = Make("S", centre + glm::vec3(x, y, z) * 0.6f, kCube);
                auto& s = o.AddComponent<SphereCollider>();
                s.Radius = 0.1f;
                placed.emplace_back(&s, glm::length(glm::vec3(x, y, z) * 0.6f) - 0.1f);
            }
    // A box whose face is 0.01 inside the radius, and one 0.01 outside.
    Collider& inBox = Box("In", centre + glm::vec3(0, 0, 2.99f + 0.5f), glm::vec3(1), kObstacle);
    Box("Out", centre + glm::vec3(0, 0, -3.01f - 0.5f), glm::vec3(1), kObstacle);

    std::array<Collider*, 200> all;
    const int n = Physics::OverlapSphereNonAlloc(centre, 3, all);
    std::set<Collider*> found(all.begin(), all.begin() + n);
    EXPECT_EQ(found.size(), static_cast<size_t>(n));
    std::set<Collider*> expected{&inBox};
    for (auto& [c, d] : placed)
        if (d <= 3) expected.insert(c);
    EXPECT_EQ(found, expected);
    ASSERT_GT(expected.size(), 25u);

    std::array<Collider*, 25> blast;
    const int k = Physics::OverlapSphereNonAlloc(centre, 3, blast);
    EXPECT_EQ(k, 25);
    std::set<Collider*> some(blast.begin(), blast.end());
    EXPECT_EQ(some.size(), 25u);
    for (Collider* c : some) EXPECT_TRUE(expected.count(c));

    EXPECT_EQ(Physics::OverlapSphereNonAlloc(centre, 3, all, 1u << kObstacle), 1);
    EXPECT_EQ(all[0], &inBox);
}

}  // namespace
}  // namespace engine::test
