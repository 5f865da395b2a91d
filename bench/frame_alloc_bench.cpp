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
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "alloc_counter.h"
#include "app/game_assets.h"
#include "app/modules.h"
#include "ecs/world.h"
#include "engine/audio/audio_module.h"
#include "engine/core/build_flags.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_module.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/font.h"
#include "game/autoplay/autoplay.h"
#include "game/core/components.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"

namespace {

namespace fs = std::filesystem;

constexpr int WarmUpFrames = 780;  // 13 seconds of the run, past the first half of the level
constexpr int MeasuredFrames = 1000;
constexpr float FrameTime = 1.0f / 60.0f;

void BM_FrameAllocationsWithTheFingerHeld(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path data = fs::temp_directory_path() / ("spinshot-frame-alloc-" + std::to_string(::getpid()));
        fs::create_directories(data);

        engine::ProcessState::ResetAll();
        game::RegisterAllTypes();
        if (!app::LoadGameAssets(SPINSHOT_ASSETS_DIR)) {
            state.SkipWithError("the shipped assets do not load");
            return;
        }
        engine::KeyValueStore::Default().Open(data / "progress.db");
        engine::Random::Seed(1);
        engine::SetHeadless(true);
        engine::SetAutoplay(true);

        auto input = std::make_unique<engine::InputModule>(glm::ivec2{540, 960});
        input->AddSource(std::make_unique<game::AutoplayInputSource>());
        auto physics = std::make_unique<engine::PhysicsModule>();
        auto audio = engine::AudioModule::Create(true);
        engine::Font::SetDirectory((fs::path(SPINSHOT_ASSETS_DIR) / "fonts").string());
        app::InstallModules({input.get(), physics.get(), audio.get(), nullptr});

        engine::Runtime& runtime = engine::Runtime::Get();
        runtime.LoadSceneNow("Boot");
        const auto playing = [] {
            const game::GameData* data = engine::Services::Get<game::GameData>();
            return data && data->State == game::States::Playing;
        };
        for (int f = 0; f < 600 && !playing(); ++f) runtime.Frame(FrameTime);
        for (int f = 0; f < WarmUpFrames; ++f) runtime.Frame(FrameTime);

        const game::GameData* gameData = engine::Services::Get<game::GameData>();
        const int killsBefore = gameData ? gameData->KilledCubes : 0;
        const std::uint64_t warmup = bench::AllocationCount();
        bool allPlaying = playing();
        for (int f = 0; f < MeasuredFrames; ++f) {
            runtime.Frame(FrameTime);
            allPlaying = allPlaying && playing();
        }
        const std::uint64_t allocs = bench::AllocationCount() - warmup;

        ecs::World* world = engine::Services::Get<ecs::World>();
        state.counters["warmup_allocs"] = static_cast<double>(warmup);
        state.counters["allocs"] = static_cast<double>(allocs);
        state.counters["allocs_per_frame"] = static_cast<double>(allocs) / MeasuredFrames;
        state.counters["playing"] = allPlaying ? 1 : 0;
        state.counters["bullets"] = world ? world->GetFilter<ecs::Inc<game::Bullet>>().GetEntitiesCount() : 0;
        state.counters["kills"] = gameData ? gameData->KilledCubes - killsBefore : 0;

        engine::ProcessState::ResetAll();
        audio.reset();
        physics.reset();
        input.reset();
        fs::remove_all(data);
    }
}
BENCHMARK(BM_FrameAllocationsWithTheFingerHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
