// Heap allocations of a frame of play: the first level from the shipped assets, started in this
// process as spinshot starts it (headless, a fixed frame time, the seed of the golden replay), played
// by the built-in player, which holds the finger down the whole run, so every frame fires, and the
// frames measured also hit, break cubes, blow up the enemy, park bullets and show effects.
//
//   build/bench/frame_alloc_bench
//
// The run is played once: the warm-up (start-up, the menu and the first WarmUpFrames frames of the
// run, to about z 104, in which the bullet pool grows to what the level needs), then MeasuredFrames
// frames of the run, to just short of the finish line, counted by the shared counting operator new.
// Counters:
//   warmup_allocs      allocations from the start of the process to the end of the warm-up: the
//                      reference, what loading the level and growing its pools cost
//   allocs             allocations in the measured frames (the claim: none)
//   allocs_per_frame   allocs / MeasuredFrames
//   playing            1 when every measured frame was still in the run (not lost, not finished)
//   kills              cubes shot down in the measured frames
//   bullets            bullet entities at the end: the pool as the run grew it
#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "ecs/world.h"
#include "engine/core/services.h"
#include "game/autoplay/autoplay.h"
#include "game/core/components.h"
#include "game/core/game_data.h"
#include "game_session.h"

namespace {

constexpr int WarmUpFrames = 780;  // 13 seconds of the run, past the first half of the level
constexpr int MeasuredFrames = 1000;

void BM_FrameAllocationsWithTheFingerHeld(benchmark::State& state) {
    for (auto _ : state) {
        bench::GameSession game;
        if (!game.Start(std::make_unique<game::AutoplayInputSource>())) {
            state.SkipWithError(game.Error().c_str());
            return;
        }
        game.RunUntilPlaying();
        for (int f = 0; f < WarmUpFrames; ++f) game.Frame();

        const game::GameData* gameData = bench::GameSession::Data();
        const int killsBefore = gameData ? gameData->KilledCubes : 0;
        const std::uint64_t warmup = bench::AllocationCount();
        bool allPlaying = bench::GameSession::Playing();
        bench::TraceAllocations(true);
        for (int f = 0; f < MeasuredFrames; ++f) {
            game.Frame();
            allPlaying = allPlaying && bench::GameSession::Playing();
        }
        bench::TraceAllocations(false);
        const std::uint64_t allocs = bench::AllocationCount() - warmup;

        ecs::World* world = engine::Services::Get<ecs::World>();
        state.counters["warmup_allocs"] = static_cast<double>(warmup);
        state.counters["allocs"] = static_cast<double>(allocs);
        state.counters["allocs_per_frame"] = static_cast<double>(allocs) / MeasuredFrames;
        state.counters["playing"] = allPlaying ? 1 : 0;
        state.counters["bullets"] = world ? world->GetFilter<ecs::Inc<game::Bullet>>().GetEntitiesCount() : 0;
        state.counters["kills"] = gameData ? gameData->KilledCubes - killsBefore : 0;
    }
}
BENCHMARK(BM_FrameAllocationsWithTheFingerHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
