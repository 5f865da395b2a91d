// Pools and filters have room for every entity from the moment it is made, so a level's frames add
// and remove components, also of kinds used for the first time, without touching the heap.
#include <gtest/gtest.h>

#include <vector>

#include "ecs/world.h"

// Counts every allocation of this test program (the benchmarks' counting operator new).
#include "../../bench/alloc_counter.h"

namespace {

struct Position {
    float X, Y;
};
struct Hit {};
struct Destroyed {};
struct Damage {
    int Amount;
};

TEST(EcsAllocation, FirstUsesOfPoolsAndFiltersInPlayAllocateNothingOnceTheEntitiesExist) {
    ecs::World world;
    // The frame's filters, made when the systems start.
    auto& positions = world.GetFilter<ecs::Inc<Position>>();
    auto& hits = world.GetFilter<ecs::Inc<Position, Hit>, ecs::Exc<Destroyed>>();
    auto& damaged = world.GetFilter<ecs::Inc<Damage>>();
    // The level's entities, made while it loads.
    std::vector<ecs::Entity> entities;
    for (int i = 0; i < 700; ++i) {
        entities.push_back(world.NewEntity());
        entities.back().Get<Position>() = {static_cast<float>(i), 0};
    }

    const std::uint64_t before = bench::AllocationCount();
    for (int frame = 0; frame < 3; ++frame) {
        // Every entity hit at once, then half destroyed-marked, damage on all, inside walks: each
        // pool and filter reaches its largest membership for the first time here.
        for (auto i : positions) positions.GetEntity(i).Get<Hit>();
        for (auto i : hits)
            if (i % 2 == 0) hits.GetEntity(i).Get<Destroyed>();
        for (auto i : positions) positions.GetEntity(i).Get<Damage>().Amount = i;
        int total = 0;
        for (auto i : damaged) total += damaged.Get1(i).Amount;
        EXPECT_EQ(total, 699 * 700 / 2);
        world.DelAll<Hit>();
        world.DelAll<Destroyed>();
        // Entities go and come back (ids reused), in a walk and outside one.
        for (auto i : positions)
            if (i < 100) positions.GetEntity(i).Destroy();
        for (int k = 0; k < 100; ++k) world.NewEntity().Get<Position>();
        world.DelAll<Damage>();
    }
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    EXPECT_EQ(positions.GetEntitiesCount(), 700);
    EXPECT_EQ(hits.GetEntitiesCount(), 0);
}

}  // namespace
