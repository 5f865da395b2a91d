// Cost of destroying objects in a crowded scene: a chain of destructions, one object a frame taken
// from the middle of the scene's list (the cubes a held finger breaks on a long track), measured as
// time per destruction for scenes of different sizes. Taking an object out is constant time, so the
// figure stays flat as the scene grows; the ratio of the largest scene to the smallest says so.
//
//   build/bench/scene_bench
//
// Counters: per_destroy (seconds, with an SI prefix), objects (the scene's size).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"

namespace {

constexpr int Destructions = 500;

void BM_DestroyFromTheMiddle(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine::ProcessState::ResetAll();
        engine::Scene& scene = engine::Runtime::Get().ActiveScene();
        std::vector<engine::SceneObject*> made;
        made.reserve(static_cast<size_t>(objects));
        for (int i = 0; i < objects; ++i) made.push_back(&scene.CreateObject("Cube"));
        state.ResumeTiming();
        // From the middle outwards, one a frame.
        for (int k = 0; k < Destructions; ++k) {
            const int offset = (k % 2 == 0 ? 1 : -1) * (k / 2);
            engine::Destroy(*made[static_cast<size_t>(objects / 2 + offset)]);
            engine::Runtime::Get().EndOfFrame();
        }
    }
    state.counters["per_destroy"] = benchmark::Counter(static_cast<double>(state.iterations()) * Destructions,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["objects"] = objects;
    engine::ProcessState::ResetAll();
}
BENCHMARK(BM_DestroyFromTheMiddle)->Arg(1000)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
