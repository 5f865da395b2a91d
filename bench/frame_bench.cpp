// The whole frame of the game on its densest track: assets/scenes/Benchmark.json (3,000 picture
// cubes, 200 coins, gates, crate chains, enemies, walls and loose cubes falling in the first second),
// started in this process as spinshot starts a headless run, with a fixed frame time of 1/60 s.
// The track is invulnerable (SceneData.Invulnerable), so the run goes on through walls and enemies
// to the end of the measurement. Run it on one core:
//
//   taskset -c 3 build/bench/frame_bench
//
// Two runs, each the start-up, the menu's tap and the first second of the run as warm-up, then
// MeasuredFrames frames measured by the engine's frame statistics (what spinshot --stats shows):
//   BuiltInPlayer    the built-in player of --autoplay, which holds the finger (so bullets fly)
//                    and steers round what it sees ahead
//   ScriptedFinger   a script that taps, then holds the finger and steers gently back and forth
// Counters (times in microseconds):
//   p50, p99, max        of the frame's simulation: input, physics, every behaviour and system,
//                        routines, tweens, the UI's update and destruction; drawing is not in it
//   top1..top5_share     the share of the frame of the five slowest sections (names printed below
//                        the table), each without the sections inside it
//   player_share         the built-in player's share (AutoplayInputSource), and player_us its
//                        own time a frame
//   allocs_per_frame     heap allocations a measured frame (the shared counting operator new)
//   peak_rss_mb          the process's peak resident memory (getrusage)
//   playing              1 when every measured frame was in the run
// Goals: p99 <= 1 ms, max <= 2 ms, 0 allocations a frame, the built-in player <= 10 % of a frame.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "engine/core/frame_stats.h"
#include "engine/input/scripted_source.h"
#include "game/autoplay/autoplay.h"
#include "game_session.h"

namespace {

constexpr int WarmUpFrames = 60;  // the first second of the run: loose cubes land, pools fill
// SPINSHOT_FRAME_BENCH_FRAMES measures fewer (or more) frames, for a quick look while working.
const int MeasuredFrames = [] {
    const char* frames = std::getenv("SPINSHOT_FRAME_BENCH_FRAMES");
    return frames && std::atoi(frames) > 0 ? std::atoi(frames) : 10000;
}();

// Tap to start, then the finger held and swept a little left and right, about every two seconds.
std::string GentleSteeringScript() {
    std::string script = "at 30 tap 270 700\nat 50 down 270 760\n";
    float x = 270;
    float step = 4;
    for (int frame = 52; frame < 60 + WarmUpFrames + MeasuredFrames + 600; frame += 2) {
        x += step;
        if (x > 330 || x < 210) step = -step;
        script += "at " + std::to_string(frame) + " move " + std::to_string(static_cast<int>(x)) + " 760\n";
    }
    return script;
}

const engine::FrameStats::Share* Section(const engine::FrameStats::Summary& sum, const char* name) {
    for (const auto& s : sum.Slowest)
        if (s.Name == name) return &s;
    return nullptr;
}

void Play(benchmark::State& state, const char* name, std::unique_ptr<engine::IInputSource> finger) {
    for (auto _ : state) {
        bench::GameSession game;
        if (!game.Start(std::move(finger), "Benchmark")) {
            state.SkipWithError(game.Error().c_str());
            return;
        }
        // After the start's fresh process state, before the level's frame group is made.
        engine::FrameStats::SetAllocationCounter(bench::AllocationCount);
        engine::FrameStats::Enable(true);
        if (!game.RunUntilPlaying()) {
            state.SkipWithError("the run did not start");
            return;
        }
        for (int f = 0; f < WarmUpFrames; ++f) game.Frame();

        engine::FrameStats::Restart();
        bench::TraceAllocations(true);
        bool allPlaying = true;
        for (int f = 0; f < MeasuredFrames; ++f) {
            game.Frame();
            allPlaying = allPlaying && bench::GameSession::Playing();
        }
        bench::TraceAllocations(false);
        const engine::FrameStats::Summary sum = engine::FrameStats::Summarise(64);

        state.counters["p50"] = sum.P50 * 1e6;
        state.counters["p99"] = sum.P99 * 1e6;
        state.counters["max"] = sum.Max * 1e6;
        for (std::size_t i = 0; i < 5 && i < sum.Slowest.size(); ++i)
            state.counters["top" + std::to_string(i + 1) + "_share"] = sum.Slowest[i].Share;
        const engine::FrameStats::Share* player = Section(sum, "AutoplayInputSource");
        state.counters["player_share"] = player ? player->Share : 0;
        state.counters["player_us"] =
            player && sum.Frames ? player->Seconds / static_cast<double>(sum.Frames) * 1e6 : 0;
        state.counters["allocs_per_frame"] = sum.AllocationsPerFrame;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["playing"] = allPlaying ? 1 : 0;
        std::printf("%s: %s", name, engine::FrameStats::ToText().c_str());
        engine::FrameStats::Enable(false);
    }
}

void BM_BuiltInPlayer(benchmark::State& state) {
    Play(state, "built-in player", std::make_unique<game::AutoplayInputSource>());
}

void BM_ScriptedFinger(benchmark::State& state) {
    auto script = std::make_unique<engine::ScriptedInputSource>();
    std::string error;
    if (!script->Parse(GentleSteeringScript(), "steering", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Play(state, "scripted finger", std::move(script));
}

BENCHMARK(BM_BuiltInPlayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptedFinger)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
