// Frame cost of the renderer on the real windowed path (SDL offscreen driver, Mesa's software GL):
//
//   LP_NUM_THREADS=2 build/bench/render_bench            (GL 3.3 core)
//   SPINSHOT_BENCH_GLES=1 LP_NUM_THREADS=2 build/bench/render_bench
//
// SPINSHOT_SCREENSHOT_DIR=dir also writes each cube scene's last frame there as a PNG.
//
// Every iteration draws three frames in turn, so a shared machine's changing speed hits all three
// alike: the cube scene; the floor, a frame that only clears and presents; and the fill, a frame
// whose one draw is the sky backdrop covering the screen (what filling every pixel once costs this
// rasteriser with our cheapest shader). Times are medians of each pass's frames. Counters per cube
// frame: its time and its ratios to both,
// draw calls and triangles (the draw-call budget is the whole scene in at most 20 calls, however
// many cubes), and heap allocations made by our code.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/render/render_module.h"

// Every C++ allocation in the process is counted, so a frame that allocates shows in the counters.
#include "alloc_counter.h"

using bench::g_allocations;

namespace {

using namespace engine;

std::unique_ptr<RenderModule> g_module;
constexpr int kSkyLayer = 1;

RenderModule& Module() {
    if (!g_module) {
        RenderOptions options;
        options.Gles = std::getenv("SPINSHOT_BENCH_GLES") != nullptr;
        options.Vsync = false;
        options.Hidden = true;
        std::string error;
        g_module = RenderModule::Create(options, error);
        if (!g_module) {
            Log::Error("render bench: {}", error);
            std::exit(1);
        }
    }
    return *g_module;
}

struct CubeScene {
    std::vector<std::unique_ptr<Material>> Materials;
    std::vector<std::shared_ptr<Image>> Pictures;
    Camera* Main = nullptr;
    Camera* SkyOnly = nullptr;  // same view, sees only the backdrop's layer
};

// A level-like view: the cylinder, a sky backdrop, a sun, and `count` picture cubes with four
// different pictures, laid out across the view (about 95% of them on screen at 3000).
std::unique_ptr<CubeScene> BuildCubes(int count) {
    auto s = std::make_unique<CubeScene>();
    Scene& scene = Runtime::Get().ActiveScene();
    auto& camObj = scene.CreateObject("Camera");
    camObj.GetTransform().SetPosition({0, 9, -6});
    camObj.GetTransform().LookAt({0, 2, 20});
    auto& cam = camObj.AddComponent<Camera>();
    cam.FarClip = 80;
    s->Main = &cam;
    auto& skyObj = scene.CreateObject("SkyOnlyCamera");
    skyObj.GetTransform().SetParent(&camObj.GetTransform(), false);
    auto& skyCam = skyObj.AddComponent<Camera>();
    skyCam.FarClip = 80;
    skyCam.CullingMask = 1u << kSkyLayer;
    skyCam.SetEnabled(false);
    s->SkyOnly = &skyCam;

    auto& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.4f, -0.8f, 0.45f)), {0, 1, 0}));
    sun.AddComponent<Light>();

    auto material = [&](const char* shader) {
        s->Materials.push_back(std::make_unique<Material>(shader));
        return s->Materials.back().get();
    };
    auto* sky = material("sky");
    auto gradient = std::make_shared<Image>(MakeVerticalGradient({0.4f, 0.7f, 1, 1}, {1, 0.9f, 0.85f, 1}));
    s->Pictures.push_back(gradient);
    sky->SetTexture(Props::BaseMap, std::shared_ptr<const Image>(gradient));
    auto& back = scene.CreateObject("Backdrop");
    back.Layer = kSkyLayer;
    back.GetTransform().SetParent(&camObj.GetTransform(), false);
    back.GetTransform().SetLocalPosition({0, 0, 79});
    back.GetTransform().SetLocalScale({200, 200, 0});
    auto& backR = back.AddComponent<MeshRenderer>();
    backR.SetMesh(std::string("backdrop"));
    backR.SetSharedMaterial(sky);

    auto* track = material("lit");
    track->SetColor(Props::BaseColor, {0.72f, 0.56f, 1, 1});
    auto& cyl = scene.CreateObject("Cylinder");
    cyl.GetTransform().SetPosition({0, 0, 40});
    cyl.GetTransform().SetLocalScale({6, 6, 100});
    auto& cylR = cyl.AddComponent<MeshRenderer>();
    cylR.SetMesh(std::string("cylinder"));
    cylR.SetSharedMaterial(track);

    Material* faces[4];
    for (int k = 0; k < 4; ++k) {
        faces[k] = material("lit");
        auto img = std::make_shared<Image>();
        img->Resize(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                img->Set(
                    x, y,
                    (x + y + k) % 3 ? glm::u8vec4(255, 200 - k * 40, 60 + k * 50, 255) : glm::u8vec4(40, 30, 60, 255));
        s->Pictures.push_back(img);
        faces[k]->SetTexture(Props::BaseMap, std::shared_ptr<const Image>(img));
    }
    // Rows across the view receding along the track; only the farthest rows leave the screen.
    const int perRow = 30;
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        auto& o = scene.CreateObject("Cube");
        o.GetTransform().SetPosition({(static_cast<float>(col) - perRow * 0.5f) * 0.42f,
                                      3.3f + static_cast<float>(row) * 0.02f, 2.0f + static_cast<float>(row) * 0.45f});
        o.GetTransform().SetLocalScale(glm::vec3(0.34f));
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(std::string("box"));
        r.SetSharedMaterial(faces[(row + col) % 4]);
    }
    return s;
}

void Finish() { glFinish(); }

// CPU time of every thread of the process (ours and the driver's rasteriser threads): the work a
// frame costs, which a busy shared machine disturbs less than the wall clock.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Which of the three frames an iteration draws.
enum class Pass { Cubes, Floor, Fill };

void ShowPass(CubeScene& scene, Pass pass) {
    scene.Main->SetEnabled(pass == Pass::Cubes);
    scene.SkyOnly->SetEnabled(pass == Pass::Fill);
}

void BM_Cubes(benchmark::State& state) {
    RenderModule& m = Module();
    Runtime::Get().Reset();
    Time::Reset();
    Runtime::Get().AddModule(&m);
    auto scene = BuildCubes(static_cast<int>(state.range(0)));
    // Warm up every pass: uploads, buffer growth, first-use caches, the driver's shader variants.
    for (Pass pass : {Pass::Floor, Pass::Fill, Pass::Cubes})
        for (int i = 0; i < 10; ++i) {
            ShowPass(*scene, pass);
            Runtime::Get().Frame(1.0f / 60.0f);
            Finish();
        }
    // Each frame's time, for medians: a shared machine's stalls land in a few frames, and a mean
    // would charge them to whichever pass they hit. Reserved up front, so no frame allocates for it.
    constexpr size_t kKept = 1 << 16;
    std::vector<double> seconds[3];
    for (auto& v : seconds) v.reserve(kKept);
    uint64_t cubeAllocations = 0;
    DrawStats stats;
    const double cpuStart = ProcessCpuSeconds();
    double floorAndFillCpu = 0;
    for (auto _ : state) {
        for (Pass pass : {Pass::Cubes, Pass::Floor, Pass::Fill}) {
            ShowPass(*scene, pass);
            const uint64_t allocsBefore = g_allocations.load();
            const double cpuBefore = ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            Runtime::Get().Frame(1.0f / 60.0f);
            Finish();
            auto& kept = seconds[static_cast<int>(pass)];
            if (kept.size() < kKept)
                kept.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (pass == Pass::Cubes) {
                cubeAllocations += g_allocations.load() - allocsBefore;
                stats = m.LastFrameStats();
            } else {
                floorAndFillCpu += ProcessCpuSeconds() - cpuBefore;
            }
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double frame = Median(seconds[0]), floor = Median(seconds[1]), fill = Median(seconds[2]);
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["fill_ms"] = fill * 1e3;
    state.counters["vs_floor"] = frame / floor;
    state.counters["vs_fill"] = frame / fill;
    state.counters["all_threads_cpu_ms"] = (ProcessCpuSeconds() - cpuStart - floorAndFillCpu) * 1e3 / n;
    state.counters["draw_calls"] = stats.DrawCalls;
    state.counters["instances"] = stats.Instances;
    state.counters["triangles"] = static_cast<double>(stats.Triangles);
    state.counters["allocs_per_frame"] = static_cast<double>(cubeAllocations) / n;
    // A picture of the measured frame, to compare the look before and after a renderer change.
    ShowPass(*scene, Pass::Cubes);
    if (const char* dir = std::getenv("SPINSHOT_SCREENSHOT_DIR"))
        m.Screenshot(fmt::format("{}/bench_cubes_{}{}.png", dir, state.range(0), m.IsGles() ? "_gles" : ""));
    Runtime::Get().Reset();
}

// The reported time is of the three frames of an iteration; the counters split it.
BENCHMARK(BM_Cubes)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Mesa's software rasteriser with two threads, as on the machines the figures are quoted for.
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_module.reset();
    Runtime::Get().Reset();
    return 0;
}
