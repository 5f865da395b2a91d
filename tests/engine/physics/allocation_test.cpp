// What comes and goes in play costs no heap allocation once the level is built: bodies activated
// and parked (bullets), queries among them, and the destruction of what was shot, with its delay.
#include <algorithm>
#include <array>
#include <vector>

#include "physics_fixture.h"

// Counts every allocation of this test program (the benchmarks' counting operator new).
#include "../../../bench/alloc_counter.h"

namespace engine::test {
namespace {

TEST_F(PhysicsTest, BodiesThatComeAndGoQueriesAndDestructionsAllocateNothingInPlay) {
    // The level: a track and a few hundred resting boxes, and a pool of eight light bodies.
    auto& track = Make("Track", {0, 0, 100}).AddComponent<CylinderCollider>();
    track.Radius = 3;
    track.Height = 220;
    std::vector<SceneObject*> targets;
    for (int i = 0; i < 300; ++i)
        targets.push_back(&Box("Cube", {0, 3.5f, static_cast<float>(i) * 0.7f}).GetSceneObject());
    const std::vector<Rigidbody*> bullets = ParkedBodies(8, {0, 4.5f, 0});
    std::array<RaycastHit, 10> hits;
    std::array<Collider*, 25> found;
    const auto frame = [&](int f) {
        // Two bullets leave every frame, each flying four frames before it is parked again.
        for (int k = 0; k < 2; ++k) {
            Rigidbody& b = *bullets[static_cast<size_t>((2 * f + k) % 8)];
            SceneObject& o = b.GetSceneObject();
            o.SetActive(false);
            o.GetTransform().SetPosition({k ? 0.4f : -0.4f, 4.5f, static_cast<float>(f % 50)});
            o.SetActive(true);
            b.AddForce({0, 0, 30}, ForceMode::VelocityChange);
        }
        Physics::RaycastNonAlloc({0, 4, -1}, {0, 0, 1}, 50, hits);
        Physics::OverlapSphereNonAlloc({0, 3.5f, static_cast<float>(f % 200)}, 2, found);
        // What was shot goes a moment later, its whole tree at once.
        if (f >= 40 && f < 340) Destroy(targets[static_cast<size_t>(f - 40)], 0.1f);
        Runtime::Get().Frame(0.02f);
    };
    for (int f = 0; f < 40; ++f) frame(f);  // the bullets' first flights
    const std::uint64_t before = bench::AllocationCount();
    for (int f = 40; f < 400; ++f) frame(f);
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    int left = 0;
    for (const auto& o : ActiveScene().Objects()) left += o->Name == "Cube";
    EXPECT_EQ(left, 0) << "every shot box went";
}

// More bodies in play at once than ever before (a crowded stretch: every parked bullet out) still
// fits the room the level's load made: the module's lists, the query index's moving tree and each
// body's list of colliders, which a parked body first fills when it first flies.
TEST_F(PhysicsTest, MoreBodiesAtOnceThanEverBeforeFitTheRoomMadeAtLoad) {
    for (int i = 0; i < 300; ++i) Box("Cube", {0, 3.5f, static_cast<float>(i) * 0.7f});
    const std::vector<Rigidbody*> pool = ParkedBodies(40, {0, 4.5f, 0});
    std::array<RaycastHit, 10> hits;
    // `flying` bodies out at once, side by side, each put back where it left.
    const auto frame = [&](int flying, int f) {
        for (int k = 0; k < 40; ++k) {
            SceneObject& o = pool[static_cast<size_t>(k)]->GetSceneObject();
            if (k >= flying) {
                o.SetActive(false);
                continue;
            }
            if (o.ActiveSelf()) continue;
            o.GetTransform().SetPosition({0.05f * static_cast<float>(k) - 1, 4.5f, static_cast<float>(f % 20)});
            o.SetActive(true);
            pool[static_cast<size_t>(k)]->AddForce({0, 0, 30}, ForceMode::VelocityChange);
        }
        Physics::RaycastNonAlloc({0, 4.5f, -1}, {0, 0, 1}, 50, hits);
        Runtime::Get().Frame(0.02f);
    };
    for (int f = 0; f < 10; ++f) frame(2, f);  // the level's first frames: a volley or two
    const std::uint64_t before = bench::AllocationCount();
    for (int f = 10; f < 200; ++f) frame(std::min(40, 2 + (f - 10) / 4), f);
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace engine::test
