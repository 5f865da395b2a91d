// Frame cost of the renderer on the real windowed path (SDL offscreen driver, Mesa's software GL):
//
//   LP_NUM_THREADS=2 build/bench/render_bench            (GL 3.3 core)
//   SPINSHOT_BENCH_GLES=1 LP_NUM_THREADS=2 build/bench/render_bench
//
// SPINSHOT_SCREENSHOT_DIR=dir also writes each cube scene's last frame there as a PNG.
//
// Every iteration draws five frames in turn, so a shared machine's changing speed hits all alike:
// the cube scene (sky, track and cubes) through the game's renderer; its cubes alone, over a plain
// clear, through the game's renderer; the same cubes drawn by the least a program can do, one
// shader, one buffer and one instanced draw, in a GL context of its own (what this driver can do
// at best with them); the floor, a frame that only clears and presents; and the fill, a frame whose
// one draw is the sky backdrop covering the screen. Times are medians of each pass's frames.
// Counters: the frames' times; vs_minimal, the cubes alone through the renderer against the
// minimal program; the whole scene's ratios to the floor and the fill; its draw calls and
// triangles (the whole scene in at most 20 calls, however many cubes), and heap allocations made by
// our code.
#include <SDL.h>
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
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/render_module.h"
#include "engine/render/shaders.h"

// Every C++ allocation in the process is counted, so a frame that allocates shows in the counters.
#include "alloc_counter.h"

using bench::g_allocations;

namespace {

using namespace engine;

std::unique_ptr<RenderModule> g_module;
constexpr int kSkyLayer = 1;
constexpr int kCubeLayer = 2;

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
    Camera* SkyOnly = nullptr;    // same view, sees only the backdrop's layer
    Camera* CubesOnly = nullptr;  // same view, sees only the cubes, over a plain clear
    Material* Faces[4] = {};      // the cubes' four picture materials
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
    auto& cubesObj = scene.CreateObject("CubesOnlyCamera");
    cubesObj.GetTransform().SetParent(&camObj.GetTransform(), false);
    auto& cubesCam = cubesObj.AddComponent<Camera>();
    cubesCam.FarClip = 80;
    cubesCam.CullingMask = 1u << kCubeLayer;
    cubesCam.ClearColor = {0.4f, 0.7f, 1.0f, 1.0f};
    cubesCam.SetEnabled(false);
    s->CubesOnly = &cubesCam;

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

    Material** faces = s->Faces;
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
        o.Layer = kCubeLayer;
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

// The cubes of a scene, drawn the cheapest way GL offers for the same picture work: the game's own
// lit shader (the same lighting, fog and texture read per pixel), one buffer holding the box's
// vertices and then every cube's instance record, written once, one texture (one of the four
// pictures: the same cost per pixel), and one instanced draw a frame, with nothing decided per
// frame. It has a GL context of its own, so the renderer's cached GL state is never disturbed.
class MinimalCubes {
public:
    MinimalCubes(SDL_Window* window, bool gles, const CubeScene& scene) : _window(window) {
        _previous = SDL_GL_GetCurrentContext();
        _context = SDL_GL_CreateContext(window);
        if (!_context) return;
        SDL_GL_MakeCurrent(window, _context);
        const std::string header = std::string(gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                                    : "#version 330 core\n") +
                                   "#define SHADER_LIT\n";
        _program = glCreateProgram();
        for (const auto& [stage, body] :
             {std::pair{GL_VERTEX_SHADER, shaders::MeshVertex}, std::pair{GL_FRAGMENT_SHADER, shaders::MeshFragment}}) {
            const GLuint sh = glCreateShader(stage);
            const std::string source = header + body;
            const char* text = source.c_str();
            glShaderSource(sh, 1, &text, nullptr);
            glCompileShader(sh);
            glAttachShader(_program, sh);
            glDeleteShader(sh);
        }
        glLinkProgram(_program);
        GLint linked = 0;
        glGetProgramiv(_program, GL_LINK_STATUS, &linked);

        // The game's own box, unrolled: position, normal, uv; the same triangles and winding.
        const Mesh& box = *Meshes::Get("box");
        std::vector<float> data;
        for (uint32_t i : box.Indices) {
            const glm::vec3 p = box.Positions[i], n = box.Normals[i];
            const glm::vec2 uv = box.Uvs[i];
            data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        }
        _vertices = static_cast<GLsizei>(box.Indices.size());
        const size_t instancesAt = data.size() * sizeof(float);
        const Material& face = *scene.Faces[0];
        for (const MeshRenderer* r : MeshRenderer::Enabled()) {
            if (r->GetSceneObject().Layer != kCubeLayer) continue;
            const InstanceData d = InstanceData::From(r->GetTransform().LocalToWorld(), face.GetColor(Props::BaseColor),
                                                      face.GetColor(Props::EmissionColor));
            const auto* f = reinterpret_cast<const float*>(&d);
            data.insert(data.end(), f, f + sizeof d / sizeof(float));
            ++_count;
        }
        glGenVertexArrays(1, &_vao);
        glBindVertexArray(_vao);
        glGenBuffers(1, &_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        const auto at = [](size_t bytes) { return reinterpret_cast<void*>(bytes); };
        for (GLuint k = 0; k < 3; ++k) glEnableVertexAttribArray(k);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, at(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, at(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, at(24));
        glVertexAttrib4f(3, 1, 1, 1, 1);
        for (GLuint k = 0; k < 5; ++k) {
            glEnableVertexAttribArray(4 + k);
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), at(instancesAt + k * 16));
            glVertexAttribDivisor(4 + k, 1);
        }

        const Image& picture = *face.GetTexture(Props::BaseMap);
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.Width, picture.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.Pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

        // Every uniform once: the camera, light and material do not change.
        glUseProgram(_program);
        const Camera& cam = *scene.CubesOnly;
        const LightingData light = CurrentLighting();
        const auto u = [&](const char* name) { return glGetUniformLocation(_program, name); };
        const glm::mat4 vp = cam.ViewProjection();
        glUniformMatrix4fv(u("uViewProjection"), 1, GL_FALSE, &vp[0][0]);
        const glm::vec3 eye = cam.GetTransform().Position();
        glUniform3fv(u("uCameraPosition"), 1, &eye[0]);
        glUniform3fv(u("uLightDirection"), 1, &light.Direction[0]);
        glUniform3fv(u("uLightColor"), 1, &light.Color[0]);
        glUniform3fv(u("uAmbientSky"), 1, &light.AmbientSky[0]);
        glUniform3fv(u("uAmbientGround"), 1, &light.AmbientGround[0]);
        glUniform4fv(u("uFogColor"), 1, &cam.FogColor[0]);
        const float farClip = std::max(cam.FarClip, cam.NearClip + 0.01f);
        glUniform2f(u("uFogRange"), farClip * std::clamp(cam.FogStart, 0.0f, 1.0f), farClip);
        glUniform1i(u("uBaseMap"), 0);
        glUniform1f(u("uTiling"), face.GetFloat(Props::Tiling));
        const glm::vec4 rim = face.GetColor(Props::RimColor);
        glUniform4fv(u("uRimColor"), 1, &rim[0]);
        glUniform1f(u("uRimPower"), std::max(face.GetFloat(Props::RimPower), 0.05f));
        glUniform1f(u("uSmoothness"), std::clamp(face.GetFloat(Props::Smoothness), 0.0f, 1.0f));
        _clear = cam.ClearColor;
        _ok = linked && _count > 0 && glGetError() == GL_NO_ERROR;
        SDL_GL_MakeCurrent(window, _previous);
    }
    ~MinimalCubes() {
        if (!_context) return;
        SDL_GL_MakeCurrent(_window, _context);
        glDeleteTextures(1, &_texture);
        glDeleteBuffers(1, &_buffer);
        glDeleteVertexArrays(1, &_vao);
        glDeleteProgram(_program);
        SDL_GL_MakeCurrent(_window, _previous);
        SDL_GL_DeleteContext(_context);
    }
    bool Ok() const { return _ok; }

    // One frame: clear, the draw, present, and wait for it, as the renderer's frames are waited for.
    void Frame() {
        SDL_GL_MakeCurrent(_window, _context);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(_clear.r, _clear.g, _clear.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);  // as the renderer: the view flips Z
        glUseProgram(_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glBindVertexArray(_vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, _vertices, _count);
        SDL_GL_SwapWindow(_window);
        glFinish();
        SDL_GL_MakeCurrent(_window, _previous);
    }

private:
    SDL_Window* _window;
    SDL_GLContext _context = nullptr, _previous = nullptr;
    glm::vec4 _clear{0};
    GLsizei _count = 0;
    GLuint _program = 0, _vao = 0, _buffer = 0, _texture = 0;
    GLsizei _vertices = 0;
    bool _ok = false;
};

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

// Which of the five frames an iteration draws.
enum class Pass { Cubes, CubesAlone, Minimal, Floor, Fill };

void ShowPass(CubeScene& scene, Pass pass) {
    scene.Main->SetEnabled(pass == Pass::Cubes);
    scene.CubesOnly->SetEnabled(pass == Pass::CubesAlone);
    scene.SkyOnly->SetEnabled(pass == Pass::Fill);
}

void BM_Cubes(benchmark::State& state) {
    RenderModule& m = Module();
    Runtime::Get().Reset();
    Time::Reset();
    Runtime::Get().AddModule(&m);
    auto scene = BuildCubes(static_cast<int>(state.range(0)));
    // The camera's matrices follow the drawable's aspect, known after a frame.
    ShowPass(*scene, Pass::CubesAlone);
    Runtime::Get().Frame(1.0f / 60.0f);
    Finish();
    MinimalCubes minimal(m.Window(), m.IsGles(), *scene);
    if (!minimal.Ok()) {
        state.SkipWithError("the minimal program does not build here");
        Runtime::Get().Reset();
        return;
    }
    // Warm up every pass: uploads, buffer growth, first-use caches, the driver's shader variants.
    for (Pass pass : {Pass::Floor, Pass::Fill, Pass::Cubes, Pass::CubesAlone, Pass::Minimal})
        for (int i = 0; i < 10; ++i) {
            if (pass == Pass::Minimal) {
                minimal.Frame();
                continue;
            }
            ShowPass(*scene, pass);
            Runtime::Get().Frame(1.0f / 60.0f);
            Finish();
        }
    // Each frame's time, for medians: a shared machine's stalls land in a few frames, and a mean
    // would charge them to whichever pass they hit. Reserved up front, so no frame allocates for it.
    constexpr size_t kKept = 1 << 16;
    std::vector<double> seconds[5];
    for (auto& v : seconds) v.reserve(kKept);
    uint64_t cubeAllocations = 0;
    DrawStats stats;
    const double cpuStart = ProcessCpuSeconds();
    double otherPassesCpu = 0;
    for (auto _ : state) {
        for (Pass pass : {Pass::Cubes, Pass::CubesAlone, Pass::Minimal, Pass::Floor, Pass::Fill}) {
            ShowPass(*scene, pass);
            const uint64_t allocsBefore = g_allocations.load();
            const double cpuBefore = ProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            if (pass == Pass::Minimal) {
                minimal.Frame();
            } else {
                Runtime::Get().Frame(1.0f / 60.0f);
                Finish();
            }
            auto& kept = seconds[static_cast<int>(pass)];
            if (kept.size() < kKept)
                kept.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (pass == Pass::Cubes) {
                cubeAllocations += g_allocations.load() - allocsBefore;
                stats = m.LastFrameStats();
            } else {
                otherPassesCpu += ProcessCpuSeconds() - cpuBefore;
            }
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double frame = Median(seconds[0]), alone = Median(seconds[1]), best = Median(seconds[2]),
                 floor = Median(seconds[3]), fill = Median(seconds[4]);
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["cubes_alone_ms"] = alone * 1e3;
    state.counters["minimal_ms"] = best * 1e3;
    state.counters["vs_minimal"] = alone / best;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["fill_ms"] = fill * 1e3;
    state.counters["vs_floor"] = frame / floor;
    state.counters["vs_fill"] = frame / fill;
    state.counters["all_threads_cpu_ms"] = (ProcessCpuSeconds() - cpuStart - otherPassesCpu) * 1e3 / n;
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

// The reported time is of the four frames of an iteration; the counters split it.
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
