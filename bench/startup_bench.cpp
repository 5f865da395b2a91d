// Start-up of the game beside the least a program can do to show a frame (bare_window: an SDL
// window, the same GL context, one clear, one present), each run as a whole process, in turns:
//
//   build/bench/startup_bench                      (GL 3.3 core)
//   SPINSHOT_BENCH_GLES=1 build/bench/startup_bench  (GLES 3.0; spinshot gets --gles)
//
// Every iteration starts both once, in alternating order, so a shared machine's changing speed
// hits both alike. Each process is timed from fork to the line it writes on its first present
// ("first frame shown") and to its exit. Counters: the medians of both and their ratios.
//
// The game's first present is the boot scene's empty frame; the second benchmark times the first
// frame a player sees of the game, the menu ("first scene shown"), beside the same bare window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    double FirstFrame = 0, FirstScene = 0, Whole = 0;  // seconds from fork
};

// Runs `argv`, its stderr into a pipe read until the end, looking for the first-frame and the
// first-scene lines.
Timing Start(std::vector<std::string> argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(pipeFds[0]);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Timing t;
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        if (t.FirstScene > 0) continue;
        seen.append(buffer, static_cast<size_t>(n));
        const double now = std::chrono::duration<double>(Clock::now() - t0).count();
        if (t.FirstFrame == 0 && seen.find("first frame shown") != std::string::npos) t.FirstFrame = now;
        if (seen.find("first scene shown") != std::string::npos) t.FirstScene = now;
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    t.Whole = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || t.FirstFrame <= 0) t = {};
    return t;
}

// The median of one figure of the runs.
double Median(const std::vector<Timing>& runs, double Timing::*field) {
    std::vector<double> v;
    for (const Timing& t : runs) v.push_back(t.*field);
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The game (for `frames` frames) and the bare window, started once each an iteration, in turns.
struct Runs {
    std::vector<Timing> Bare, Game;
    bool Failed = false;
};

Runs StartInTurns(benchmark::State& state, const char* frames) {
    const std::string data = (std::filesystem::temp_directory_path() / "spinshot-startup-bench").string();
    std::vector<std::string> game = {SPINSHOT_BINARY, "--frames", frames, "--window", "540x960", "--data-dir", data};
    if (std::getenv("SPINSHOT_BENCH_GLES")) game.push_back("--gles");
    const std::vector<std::string> bare = {BARE_WINDOW_BINARY};
    Runs runs;
    for (auto _ : state) {
        const bool bareFirstNow = state.iterations() % 2 == 0;
        Timing b, g;
        if (bareFirstNow) b = Start(bare);
        g = Start(game);
        if (!bareFirstNow) b = Start(bare);
        if (b.Whole == 0 || g.Whole == 0) runs.Failed = true;
        runs.Bare.push_back(b);
        runs.Game.push_back(g);
    }
    return runs;
}

void BM_StartupBesideABareWindow(benchmark::State& state) {
    const Runs runs = StartInTurns(state, "1");
    if (runs.Failed) state.SkipWithError("a run failed or showed no first frame");
    const double bf = Median(runs.Bare, &Timing::FirstFrame), bw = Median(runs.Bare, &Timing::Whole),
                 gf = Median(runs.Game, &Timing::FirstFrame), gw = Median(runs.Game, &Timing::Whole);
    state.counters["bare_first_ms"] = bf * 1e3;
    state.counters["game_first_ms"] = gf * 1e3;
    state.counters["first_frame_ratio"] = gf / bf;
    state.counters["bare_whole_ms"] = bw * 1e3;
    state.counters["game_whole_ms"] = gw * 1e3;
    state.counters["whole_process_ratio"] = gw / bw;
}

BENCHMARK(BM_StartupBesideABareWindow)->Iterations(40)->Unit(benchmark::kMillisecond);

// The menu, the first frame of the game a player sees, against the bare window's first frame.
void BM_MenuBesideABareWindow(benchmark::State& state) {
    // A few frames more than the menu needs (the boot scene's two, then the menu's first).
    const Runs runs = StartInTurns(state, "5");
    bool shown = true;
    for (const Timing& g : runs.Game) shown = shown && g.FirstScene > 0;
    if (runs.Failed || !shown) state.SkipWithError("a run failed or showed no menu");
    const double bf = Median(runs.Bare, &Timing::FirstFrame), gm = Median(runs.Game, &Timing::FirstScene);
    state.counters["bare_first_ms"] = bf * 1e3;
    state.counters["game_first_ms"] = Median(runs.Game, &Timing::FirstFrame) * 1e3;
    state.counters["game_menu_ms"] = gm * 1e3;
    state.counters["menu_ratio"] = gm / bf;
}

BENCHMARK(BM_MenuBesideABareWindow)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
