// Physics queries on a scene shaped like a level: a track cylinder of radius 3 and 2,000 one-unit
// cubes standing on it, each query beside Bullet's own btCollisionWorld::rayTest (or contactTest)
// on the same world in the same run. Our queries must not allocate: a counting operator new checks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <random>
#include <vector>

#include "alloc_counter.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_internal.h"

namespace {

using namespace engine;

constexpr int kBoxes = 2000;
constexpr int kRow = 100;  // the first boxes stand in a row on top of the track, two units apart
constexpr float kTrackLength = 1000;

struct Level {
    PhysicsModule Module;
    std::vector<BoxCollider*> Boxes;
    std::vector<glm::vec3> ShortFrom, LongFrom, LongDir, ProbeFrom, ProbeDir, Blasts;
    int Ground = 2, Cube = 4;

    Level() {
        Runtime::Get().Reset();
        Runtime::Get().AddModule(&Module);
        Scene& scene = Runtime::Get().ActiveScene();
        SceneObject& track = scene.CreateObject("Track");
        track.Layer = Ground;
        track.GetTransform().SetPosition({0, 0, kTrackLength / 2});
        auto& cyl = track.AddComponent<CylinderCollider>();
        cyl.Radius = 3;
        cyl.Height = kTrackLength + 20;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> angle(0, 6.2831853f), along(0, kTrackLength), side(-0.45f, 0.45f);
        for (int i = 0; i < kBoxes; ++i) {
            const float a = i < kRow ? 1.5707963f : angle(rng);
            const float z = i < kRow ? 2.0f * static_cast<float>(i) + 1 : along(rng);
            SceneObject& o = scene.CreateObject("Cube");
            o.Layer = Cube;
            const glm::vec3 up(std::cos(a), std::sin(a), 0);
            o.GetTransform().SetPositionAndRotation(up * 3.5f + glm::vec3(0, 0, z),
                                                    glm::rotation(glm::vec3(0, 1, 0), up));
            Boxes.push_back(&o.AddComponent<BoxCollider>());
        }
        // A few steps, as a level runs: Bullet files the resting cubes in its tree of resting objects
        // and balances its trees as it goes.
        for (int i = 0; i < 10; ++i) Module.FixedStep(0.02f);
        // The forward scan: 0.4 long rays ahead from just behind a cube's face (half of them miss
        // to the side). The probes: 10.3 long rays down towards the axis from 10.15 above a cube's
        // base, and the game's 0.8 long 10-slot probes from 0.65 above.
        for (int i = 0; i < 4096; ++i) {
            const BoxCollider* box = Boxes[static_cast<size_t>(rng() % kBoxes)];
            const Transform& t = box->GetTransform();
            const glm::vec3 lateral = t.Right() * side(rng) * (i % 2 ? 1.0f : 3.0f) + t.Up() * side(rng);
            ShortFrom.push_back(t.Position() - glm::vec3(0, 0, 0.5f + 0.2f) + lateral);
            const glm::vec3 base = t.Position() - t.Up() * 0.5f + t.Right() * side(rng) + t.Forward() * side(rng);
            LongFrom.push_back(base + t.Up() * 10.15f);
            LongDir.push_back(-t.Up());
            ProbeFrom.push_back(base + t.Up() * 1.15f);
            ProbeDir.push_back(-t.Up());
            Blasts.push_back(t.Position());
        }
    }
    ~Level() { Runtime::Get().Reset(); }
};

Level& TheLevel() {
    static Level level;
    return level;
}

struct BulletNearest final : btCollisionWorld::ClosestRayResultCallback {
    BulletNearest(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return !(static_cast<btCollisionObject*>(proxy->m_clientObject)->getCollisionFlags() &
                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
};

// Runs `body(i)` over the case list, reporting hits and heap allocations per query.
template <class Body>
void Loop(benchmark::State& state, size_t cases, bool mustNotAllocate, Body&& body) {
    long hits = 0, queries = 0;
    const auto before = bench::AllocationCount();
    size_t i = 0;
    for (auto _ : state) {
        hits += body(i);
        ++queries;
        i = (i + 1) % cases;
    }
    const auto allocs = bench::AllocationCount() - before;
    state.counters["hits/query"] = static_cast<double>(hits) / static_cast<double>(std::max(queries, 1L));
    state.counters["allocs/query"] = static_cast<double>(allocs) / static_cast<double>(std::max(queries, 1L));
    if (mustNotAllocate && allocs != 0) state.SkipWithError("a query allocated on the heap");
}

int OurRay(const glm::vec3& from, const glm::vec3& dir, float length) {
    const auto hit = Physics::Raycast(from, dir, length);
    benchmark::DoNotOptimize(hit);
    return hit ? 1 : 0;
}

int BulletRay(Level& level, const glm::vec3& from, const glm::vec3& dir, float length) {
    const btVector3 a = ToBt(from), b = ToBt(from + dir * length);
    BulletNearest cb(a, b);
    level.Module.World().rayTest(a, b, cb);
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
    return cb.hasHit() ? 1 : 0;
}

void BM_ShortRay_Ours(benchmark::State& state) {
    Level& l = TheLevel();
    Loop(state, l.ShortFrom.size(), true, [&](size_t i) { return OurRay(l.ShortFrom[i], {0, 0, 1}, 0.4f); });
}
void BM_ShortRay_Bullet(benchmark::State& state) {
    Level& l = TheLevel();
    Loop(state, l.ShortFrom.size(), false, [&](size_t i) { return BulletRay(l, l.ShortFrom[i], {0, 0, 1}, 0.4f); });
}
void BM_LongRay_Ours(benchmark::State& state) {
    Level& l = TheLevel();
    Loop(state, l.LongFrom.size(), true, [&](size_t i) { return OurRay(l.LongFrom[i], l.LongDir[i], 10.3f); });
}
void BM_LongRay_Bullet(benchmark::State& state) {
    Level& l = TheLevel();
    Loop(state, l.LongFrom.size(), false, [&](size_t i) { return BulletRay(l, l.LongFrom[i], l.LongDir[i], 10.3f); });
}

// Ten hits: along the row of cubes on top of the track, from before the first one.
void BM_TenHitRay_Ours(benchmark::State& state) {
    std::array<RaycastHit, 10> hits;
    Loop(state, 1, true, [&](size_t) { return Physics::RaycastNonAlloc({0, 3.5f, -1}, {0, 0, 1}, 20.5f, hits); });
}
void BM_TenHitRay_Bullet(benchmark::State& state) {
    Level& l = TheLevel();
    Loop(state, 1, false, [&](size_t) {
        const btVector3 a(0, 3.5f, -1), b(0, 3.5f, 19.5f);
        btCollisionWorld::AllHitsRayResultCallback cb(a, b);
        l.Module.World().rayTest(a, b, cb);
        return cb.m_collisionObjects.size();
    });
}
// The game's ground probe: 0.8 long, ten slots, one or two hits.
void BM_ProbeTenSlots_Ours(benchmark::State& state) {
    Level& l = TheLevel();
    std::array<RaycastHit, 10> hits;
    Loop(state, l.ProbeFrom.size(), true,
         [&](size_t i) { return Physics::RaycastNonAlloc(l.ProbeFrom[i], l.ProbeDir[i], 0.8f, hits); });
}

void BM_Overlap25_Ours(benchmark::State& state) {
    Level& l = TheLevel();
    std::array<Collider*, 25> found;
    Loop(state, l.Blasts.size(), true, [&](size_t i) { return Physics::OverlapSphereNonAlloc(l.Blasts[i], 3, found); });
}
// Bullet's answer to the same question: a contact test of a sphere object against the world.
void BM_Overlap25_Bullet(benchmark::State& state) {
    Level& l = TheLevel();
    btSphereShape sphere(3);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    struct Gather final : btCollisionWorld::ContactResultCallback {
        int Count = 0;
        const btCollisionObject* Last = nullptr;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            const btCollisionObject* other = b->getCollisionObject();
            (void)a;
            if (other != Last && Count < 25) {
                ++Count;
                Last = other;
            }
            return 0;
        }
    };
    Loop(state, l.Blasts.size(), false, [&](size_t i) {
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(l.Blasts[i])));
        Gather g;
        l.Module.World().contactTest(&probe, g);
        return g.Count;
    });
}

// Game code moves 500 static cubes back and forth by state.range(0) hundredths of a unit: 1 stays
// within the margin both indexes leave around a moved box, 20 leaves it every time.
float MoveOf(const benchmark::State& state) { return static_cast<float>(state.range(0)) * 0.01f; }

void MoveCubes(Level& l, float dz) {
    for (size_t i = 0; i < 500; ++i) {
        Transform& t = l.Boxes[i * 4]->GetTransform();
        t.SetPosition(t.Position() + glm::vec3(0, 0, dz));
    }
}

// Moves the cubes, untimed, then times `bring` bringing the moves in.
template <class Bring>
void MovesBroughtIn(benchmark::State& state, Bring&& bring) {
    Level& l = TheLevel();
    float dz = MoveOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        MoveCubes(l, dz);
        dz = -dz;
        state.ResumeTiming();
        bring(l.Module);
    }
}

// The next query refits the query index to them.
void BM_Refit500Moved_Ours(benchmark::State& state) {
    MovesBroughtIn(state, [](PhysicsModule& m) { m.SyncQueries(); });
}
// The same moves written straight into Bullet's objects, untimed, as the game's are; then Bullet's
// own update of each object's bounding box in its broadphase is timed. Both sides pay the same
// pause in the timing, and time only bringing the moves in.
void BM_Refit500Moved_Bullet(benchmark::State& state) {
    Level& l = TheLevel();
    btAlignedObjectArray<btCollisionObject*>& objects = l.Module.World().getCollisionObjectArray();
    float dz = MoveOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 500; ++i) objects[1 + i * 4]->getWorldTransform().getOrigin() += btVector3(0, 0, dz);
        dz = -dz;
        state.ResumeTiming();
        for (int i = 0; i < 500; ++i) l.Module.World().updateSingleAabb(objects[1 + i * 4]);
    }
    // Put the cubes back where the transforms say they are, for the benchmarks after this one.
    l.Module.Sync();
    for (size_t i = 0; i < 500; ++i) {
        btCollisionObject* o = objects[1 + static_cast<int>(i) * 4];
        o->getWorldTransform().setOrigin(ToBt(l.Boxes[i * 4]->GetTransform().Position()));
        l.Module.World().updateSingleAabb(o);
    }
}
// Both refits in turns within every iteration, each timed on its own: each side finds the caches
// as the other side's work left them, as a refit in the middle of a frame does, where the two
// benchmarks above each run with their own data warm from the iteration before.
void BM_Refit500Moved_InTurns(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Level& l = TheLevel();
    btAlignedObjectArray<btCollisionObject*>& objects = l.Module.World().getCollisionObjectArray();
    float dz = MoveOf(state);
    Clock::duration ours{}, bullet{};
    for (auto _ : state) {
        MoveCubes(l, dz);
        const auto a = Clock::now();
        l.Module.SyncQueries();
        const auto b = Clock::now();
        for (int i = 0; i < 500; ++i) objects[1 + i * 4]->getWorldTransform().getOrigin() += btVector3(0, 0, dz);
        const auto c = Clock::now();
        for (int i = 0; i < 500; ++i) l.Module.World().updateSingleAabb(objects[1 + i * 4]);
        const auto d = Clock::now();
        dz = -dz;
        ours += b - a;
        bullet += d - c;
        state.SetIterationTime(std::chrono::duration<double>((b - a) + (d - c)).count());
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["bullet_us"] = std::chrono::duration<double, std::micro>(bullet).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(bullet);
    // As in the Bullet benchmark: the cubes back where the transforms say they are.
    l.Module.Sync();
    for (size_t i = 0; i < 500; ++i) {
        btCollisionObject* o = objects[1 + static_cast<int>(i) * 4];
        o->getWorldTransform().setOrigin(ToBt(l.Boxes[i * 4]->GetTransform().Position()));
        l.Module.World().updateSingleAabb(o);
    }
}
// What a step does first: the query index and Bullet both brought up to date.
void BM_Sync500MovedIntoBoth_Ours(benchmark::State& state) {
    MovesBroughtIn(state, [](PhysicsModule& m) { m.Sync(); });
}

BENCHMARK(BM_ShortRay_Ours);
BENCHMARK(BM_ShortRay_Bullet);
BENCHMARK(BM_LongRay_Ours);
BENCHMARK(BM_LongRay_Bullet);
BENCHMARK(BM_TenHitRay_Ours);
BENCHMARK(BM_TenHitRay_Bullet);
BENCHMARK(BM_ProbeTenSlots_Ours);
BENCHMARK(BM_Overlap25_Ours);
BENCHMARK(BM_Overlap25_Bullet);
BENCHMARK(BM_Refit500Moved_Ours)->Arg(1)->Arg(20);
BENCHMARK(BM_Refit500Moved_Bullet)->Arg(1)->Arg(20);
BENCHMARK(BM_Refit500Moved_InTurns)->Arg(1)->Arg(20)->UseManualTime();
BENCHMARK(BM_Sync500MovedIntoBoth_Ours)->Arg(1)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
