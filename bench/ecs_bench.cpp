// Cost of the entity-component-system framework on the game's typical loads.
//
//   per_entity     time per entity (the benchmark's item), shown in seconds with an SI prefix
//   allocs_per_run heap allocations (global operator new) per timed iteration, after warm-up
//
// Run: build-ecs/bench/ecs_bench   (add --benchmark_filter=Group to pick one)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "alloc_counter.h"
#include "ecs/systems.h"

using bench::g_allocations;

namespace {

struct Polar {
    float Angle;
    float Radius;
    float Z;
};
struct Velocity {
    float Speed;
};
struct Moving {};
struct HitEvent {
    int Damage;
};
struct SpawnEvent {};

void ReportPerEntity(benchmark::State& state, std::int64_t entitiesPerIteration) {
    state.SetItemsProcessed(state.iterations() * entitiesPerIteration);
    state.counters["per_entity"] =
        benchmark::Counter(static_cast<double>(entitiesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ReportAllocations(benchmark::State& state, std::uint64_t allocations) {
    state.counters["allocs_per_run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// A system's walk over a two-component filter of 100,000 entities.
void BM_IterateTwoComponentFilter(benchmark::State& state) {
    constexpr int kEntities = 100000;
    ecs::World world;
    for (int i = 0; i < kEntities; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<Polar>().Radius = 5.f;
        e.Get<Velocity>().Speed = 0.001f * static_cast<float>(i % 100);
    }
    auto& filter = world.GetFilter<ecs::Inc<Polar, Velocity>>();
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        for (auto i : filter) filter.Get1(i).Z += filter.Get2(i).Speed;
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, g_allocations.load() - before);
    ReportPerEntity(state, kEntities);
}
BENCHMARK(BM_IterateTwoComponentFilter);

// Adding a tag to 10,000 entities inside a walk, then removing it inside a walk of the tagged filter:
// every change goes through the deferred queue. One item is one add plus one remove.
void BM_TagAddRemoveInLockedWalk(benchmark::State& state) {
    constexpr int kEntities = 10000;
    ecs::World world;
    for (int i = 0; i < kEntities; ++i) world.NewEntity().Get<Polar>();
    auto& all = world.GetFilter<ecs::Inc<Polar>>();
    auto& tagged = world.GetFilter<ecs::Inc<Polar, Moving>>();
    auto& untagged = world.GetFilter<ecs::Inc<Polar>, ecs::Exc<Moving>>();
    auto cycle = [&] {
        for (auto i : all) all.GetEntity(i).Get<Moving>();
        for (auto i : tagged) tagged.GetEntity(i).Del<Moving>();
    };
    cycle();  // grow the queue once
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        cycle();
        benchmark::DoNotOptimize(untagged.GetEntitiesCount());
    }
    ReportAllocations(state, g_allocations.load() - before);
    ReportPerEntity(state, kEntities);
}
BENCHMARK(BM_TagAddRemoveInLockedWalk);

// Creating 100,000 entities with a component and a tag (two filters watching), then destroying them.
void BM_CreateDestroyEntities(benchmark::State& state) {
    constexpr int kEntities = 100000;
    ecs::World world;
    auto& polar = world.GetFilter<ecs::Inc<Polar>>();
    auto& moving = world.GetFilter<ecs::Inc<Polar, Moving>>();
    std::vector<ecs::Entity> entities(kEntities);
    auto cycle = [&] {
        for (ecs::Entity& e : entities) {
            e = world.NewEntity();
            e.Get<Polar>().Z = 1.f;
            e.Get<Moving>();
        }
        benchmark::DoNotOptimize(moving.GetEntitiesCount());
        for (const ecs::Entity& e : entities) e.Destroy();
    };
    cycle();  // grow ids, pools and filters once
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        cycle();
        benchmark::DoNotOptimize(polar.IsEmpty());
    }
    ReportAllocations(state, g_allocations.load() - before);
    ReportPerEntity(state, kEntities);
}
BENCHMARK(BM_CreateDestroyEntities);

// ---- a frame: 30 trivial systems over 1,000 entities ----

class MoveSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_filter); }
    void Run() override {
        for (auto i : *_filter) _filter->Get1(i).Z += _filter->Get2(i).Speed;
    }

private:
    ecs::Filter<ecs::Inc<Polar, Velocity>>* _filter = nullptr;
};

// Posts a HitEvent on every tenth entity, as the bullet contact system does.
class HitSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_filter); }
    void Run() override {
        for (auto i : *_filter) {
            if (i % 10 == 0) _filter->GetEntity(i).Get<HitEvent>().Damage = 1;
        }
    }

private:
    ecs::Filter<ecs::Inc<Polar>, ecs::Exc<HitEvent>>* _filter = nullptr;
};

// Posts an event on an entity of its own, as the game's request events are.
class PostEventSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_world); }
    void Run() override { _world->NewEntity().Get<SpawnEvent>(); }

private:
    ecs::World* _world = nullptr;
};

// Consumes the events: destroys their entities during the walk.
class ConsumeEventSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override { in(_filter); }
    void Run() override {
        for (auto i : *_filter) _filter->GetEntity(i).Destroy();
    }

private:
    ecs::Filter<ecs::Inc<SpawnEvent>>* _filter = nullptr;
};

void BM_GroupOf30Systems(benchmark::State& state) {
    constexpr int kEntities = 1000;
    ecs::World world;
    for (int i = 0; i < kEntities; ++i) {
        const ecs::Entity e = world.NewEntity();
        e.Get<Polar>();
        e.Get<Velocity>().Speed = 0.01f;
    }
    ecs::Systems systems(world);
    for (int s = 0; s < 30; ++s) {
        switch (s % 6) {
            case 1:
                systems.Add(std::make_unique<HitSystem>());
                break;
            case 2:
                systems.Add(std::make_unique<PostEventSystem>());
                break;
            case 3:
                systems.Add(std::make_unique<ConsumeEventSystem>());
                break;
            default:
                systems.Add(std::make_unique<MoveSystem>());
                break;
        }
    }
    systems.OneFrame<HitEvent>();
    systems.Init();
    for (int warm = 0; warm < 3; ++warm) systems.Run();

    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        systems.Run();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    ReportAllocations(state, allocations);
    ReportPerEntity(state, kEntities);
}
BENCHMARK(BM_GroupOf30Systems);

}  // namespace

BENCHMARK_MAIN();
