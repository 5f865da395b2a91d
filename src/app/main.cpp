// spinshot: the game's executable. Reads the command line, prepares the data folder, log and store,
// checks and loads the assets, puts the engine's modules in frame order and runs frames, windowed
// or headless. Exit codes: 0 done, 1 the run could not start or finish (assets, window, files),
// 2 a bad command line or input script.
#include <SDL.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_assets.h"
#include "app/level_series.h"
#include "app/modules.h"
#include "app/options.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/audio/sound_loader.h"
#include "engine/core/build_flags.h"
#include "engine/core/dump.h"
#include "engine/core/frame_stats.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/worker.h"
#include "engine/input/input_module.h"
#include "engine/input/scripted_source.h"
#include "engine/input/sdl_source.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "engine/ui/safe_area.h"
#include "game/autoplay/autoplay.h"
#include "game/level/game_types.h"
#include "sdk/event_journal.h"
#include "sdk/service_settings.h"

namespace fs = std::filesystem;

namespace {

template <class... A>
int Fail(int code, fmt::format_string<A...> f, A&&... a) {
    std::fprintf(stderr, "spinshot: %s\n", fmt::format(f, std::forward<A>(a)...).c_str());
    return code;
}

// $XDG_DATA_HOME/spinshot when that is set; otherwise the platform's folder for the game's own files
// (SDL's preference path: ~/.local/share/spinshot on desktop Linux, the app's internal storage on a
// phone), made if missing.
fs::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return fs::path(xdg) / "spinshot";
    // SDL would take a set but empty XDG_DATA_HOME as the folder "" (so "/spinshot"); the XDG rules
    // count it as unset, which the home folder's rule below follows.
    if (!xdg) {
        if (char* pref = SDL_GetPrefPath("", "spinshot")) {
            fs::path dir(pref);
            SDL_free(pref);
            return dir;
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/spinshot";
    return fs::current_path() / "spinshot-data";
}

bool WriteDump(const std::string& path, std::string& error) {
    const nlohmann::json dump = engine::Dump::Collect();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Stored strings are the player's bytes; invalid UTF-8 must not abort the dump.
    out << dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.close();
    if (!out) {
        error = fmt::format("cannot write the dump to {}", path);
        return false;
    }
    return true;
}

int CheckAssets(const app::LaunchOptions& o) {
    auto& db = engine::AssetDatabase::Get();
    db.LoadAll(o.AssetsDir);
    std::vector<std::string> problems = db.Errors();
    // The index too: a file it misses, or one changed since it was written, would be missing or
    // stale in the phone's package.
    for (std::string& line : db.CheckIndex()) problems.push_back(std::move(line));
    for (const std::string& line : problems) std::printf("%s\n", line.c_str());
    if (problems.empty() && !db.UsedIndex())
        std::printf("assets: %s is valid (no index.json: the folder was listed; a package needs one)\n",
                    o.AssetsDir.c_str());
    else if (problems.empty())
        std::printf("assets: %s is valid\n", o.AssetsDir.c_str());
    else
        std::printf("assets: %zu problem(s) in %s\n", problems.size(), o.AssetsDir.c_str());
    db.Clear();
    return problems.empty() ? 0 : 1;
}

// The engine modules of one run. Destroyed in reverse order after the shut-down, so nothing the
// scenes call on their way out is gone before them.
struct RunModules {
    game::AutoplayInputSource* Autoplay = nullptr;  // owned by Input
    std::unique_ptr<engine::RenderModule> Render;
    std::unique_ptr<engine::InputModule> Input;
    std::unique_ptr<engine::PhysicsModule> Physics;
    std::unique_ptr<engine::AudioModule> Audio;
};

// The data folder (made when missing) and the log in it. Returns 0, or the exit code to leave with.
int OpenDataFolder(const app::LaunchOptions& o, fs::path& dataDir) {
    dataDir = o.DataDir.empty() ? DefaultDataDir() : fs::path(o.DataDir);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir))
        return Fail(o.DataDir.empty() ? 1 : 2, "cannot use the data folder {}: {}", dataDir.string(),
                    ec ? ec.message() : "not a folder");
    engine::Log::OpenFile((dataDir / "spinshot.log").string());
    // What the analytics services are sent, one JSON line an event (sdk/event_journal.h).
    sdk::EventJournal::Open((dataDir / "analytics.jsonl").string());
    engine::Log::Info("spinshot {} starting ({}, data in {})", SPINSHOT_VERSION, o.Headless ? "headless" : "windowed",
                      dataDir.string());
    return 0;
}

// The window, when the run has one (RunModules::Render; the window error into `windowError` when it
// cannot open), every asset checked and loaded (loaded: false on an invalid set) and the physics world.
// A window and its GL context take tens of milliseconds of the start, the asset set and the world
// about as long, and neither needs the other (the assets and the world touch no GL, the window reads
// no asset), so those are made on a worker meanwhile: the first frame comes that much sooner.
// Headless runs make them in line, on one thread.
void OpenWindowAndLoadAssets(const app::LaunchOptions& o, const fs::path& dataDir, RunModules& m, bool& loaded,
                             std::string& windowError) {
    const auto loadAll = [&] {
        loaded = app::LoadGameAssets(o.AssetsDir);
        m.Physics = std::make_unique<engine::PhysicsModule>();
    };
    if (o.Headless) {
        loadAll();
        return;
    }
    // A windowed start renders its sounds after the first frame (engine/audio/sound_loader.h).
    engine::SoundLoader::SetDeferred(true);
    engine::Worker loader("asset loader", loadAll);
    engine::RenderOptions ro;
    ro.Width = o.Width;
    ro.Height = o.Height;
    ro.FitDisplay = !o.WindowGiven;
    ro.Gles = o.Gles;
    ro.Vsync = o.Vsync;
    ro.MaxFps = o.Fps;
    // One file for each kind of context, so a player (or a developer) switching between them keeps both.
    ro.ProgramCache = dataDir / (o.Gles ? "shader_cache_gles.bin" : "shader_cache.bin");
    m.Render = engine::RenderModule::Create(ro, windowError);
    loader.Join();
}

// The assets and the window, then the stored progress and the dump's sections of the run. An invalid
// set is refused, and named, before a window that did not open. Returns 0, or the exit code to leave
// with.
int PrepareRun(const app::LaunchOptions& o, const fs::path& dataDir, RunModules& m) {
    bool loaded = false;
    std::string windowError;
    OpenWindowAndLoadAssets(o, dataDir, m, loaded, windowError);
    if (!loaded) {
        const auto& errors = engine::AssetDatabase::Get().Errors();
        for (const std::string& line : errors) std::fprintf(stderr, "%s\n", line.c_str());
        return Fail(1, "{} problem(s) in the assets at {}; not starting", errors.size(), o.AssetsDir);
    }
    if (!o.Headless && !m.Render) return Fail(1, "cannot open the game window: {} (try --headless)", windowError);
    if (m.Render)
        engine::Dump::Register("Render", [render = m.Render.get()] {
            return nlohmann::json{{"gles", render->IsGles()}, {"contextGeneration", render->ContextGeneration()}};
        });

    auto& store = engine::KeyValueStore::Default();
    store.Open(dataDir / "progress.db");
    engine::Dump::Register("store", [&store] { return store.ToJson(); });
    engine::Dump::Register("run", [&o] {
        return nlohmann::json{{"headless", o.Headless},
                              {"seed", o.Seed ? nlohmann::json(*o.Seed) : nlohmann::json(nullptr)},
                              {"development", engine::IsDevelopmentBuild()},
                              {"autoplay", o.Autoplay},
                              {"screen", {engine::Input::ScreenSize().x, engine::Input::ScreenSize().y}}};
    });
    return 0;
}

// The run's modules (the window's is open) with their input sources, put into the runtime in frame
// order.
void InstallModules(const app::LaunchOptions& o, std::unique_ptr<engine::ScriptedInputSource> script, RunModules& m) {
    m.Input = std::make_unique<engine::InputModule>(glm::ivec2{o.Width, o.Height});
    if (m.Render) m.Input->AddSource(std::make_unique<engine::SdlInputSource>(m.Render->Window()));
    if (script) m.Input->AddSource(std::move(script));
    // Last, so the built-in player's finger is the one the frame sees.
    if (o.Autoplay) {
        auto autoplay = std::make_unique<game::AutoplayInputSource>();
        engine::Dump::Register("Autoplay", [player = autoplay.get()] { return player->ToJson(); });
        m.Autoplay = autoplay.get();
        m.Input->AddSource(std::move(autoplay));
    }
    // A windowed start opens the sound device after its first frame (engine/audio/audio_module.h).
    m.Audio = engine::AudioModule::Create(o.Headless, /*deviceLater=*/!o.Headless);
    // Screens lay out inside the safe area: the one asked for, or the one the platform reports.
    if (const auto& a = o.SafeAreaPixels)
        engine::Canvas::SafeAreaInsets = glm::vec4(a->Left, a->Top, a->Right, a->Bottom);
    else
        engine::Canvas::SafeAreaInsets = engine::PlatformSafeAreaInsets();
    app::InstallModules({m.Input.get(), m.Physics.get(), m.Audio.get(), m.Render.get()});
}

// The Boot scene, when the assets have one, then frames until --frames, a quit or the window's close.
// Returns 0, or the exit code to leave with.
int RunFrames(const app::LaunchOptions& o, const RunModules& m) {
    engine::Runtime& runtime = engine::Runtime::Get();
    if (engine::AssetDatabase::Get().HasScene("Boot")) {
        if (!runtime.LoadSceneNow("Boot")) return Fail(1, "the Boot scene does not load");
    } else {
        engine::Log::Info("no Boot scene in {}; running an empty scene", o.AssetsDir);
    }

    std::optional<app::LevelSeries> series;
    if (o.Levels && m.Autoplay) series.emplace(*o.Levels, *m.Autoplay, stdout);
    const int64_t frames = series ? -1 : o.Frames ? *o.Frames : (o.Headless ? app::kDefaultHeadlessFrames : -1);
    // 0: real time between frames. Headless runs are for tests and tools, which want repeatable steps.
    const double fixedDt = o.Dt ? *o.Dt : (o.Headless ? 1.0 / 60.0 : 0.0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    for (int64_t i = 0; frames < 0 || i < frames; ++i) {
        float dt = 1.0f / 60.0f;
        const Clock::time_point now = Clock::now();
        if (fixedDt > 0)
            dt = static_cast<float>(fixedDt);
        else if (i > 0)
            dt = std::chrono::duration<float>(now - last).count();
        last = now;
        runtime.Frame(dt);
        // The first frame is shown: the sound device and the sounds it did without are made beside
        // the next ones.
        if (i == 0) {
            m.Audio->OpenDevice();
            engine::SoundLoader::Start();
        }
        if (engine::Input::QuitRequested()) break;
        if (series && !series->AfterFrame()) break;
    }
    return 0;
}

// The screenshot and the dump the command line asked for. Returns 0, or the exit code to leave with.
int WriteResults(const app::LaunchOptions& o, const RunModules& m) {
    int code = 0;
    if (m.Render && !o.Screenshot.empty() && !m.Render->Screenshot(o.Screenshot))
        code = Fail(1, "cannot write the screenshot {}", o.Screenshot);
    if (!o.Dump.empty()) {
        std::string error;
        if (!WriteDump(o.Dump, error)) code = Fail(1, "{}", error);
    }
    engine::Log::Info("spinshot stopping after {} frames", engine::Time::FrameCount());
    return code;
}

// Scenes go first, while every module they may call is alive; then the store closes and every other
// piece of process state returns to a fresh start. The modules themselves go after this.
void ShutDown() { engine::ProcessState::ResetAll(); }

int Run(const app::LaunchOptions& o) {
    // Bad input is refused before anything is opened or written.
    std::unique_ptr<engine::ScriptedInputSource> script;
    if (!o.Script.empty()) {
        script = std::make_unique<engine::ScriptedInputSource>();
        std::string error;
        if (!script->Load(o.Script, error)) return Fail(2, "{}", error);
    }

    game::RegisterAllTypes();
    if (o.CheckAssets) return CheckAssets(o);

    fs::path dataDir;
    if (const int code = OpenDataFolder(o, dataDir)) return code;
    if (o.Seed) engine::Random::Seed(*o.Seed);
    if (o.Dev) engine::SetDevelopmentBuild(true);
    engine::SetAutoplay(o.Autoplay);
    engine::SetHeadless(o.Headless);
    if (o.Ads == "none") sdk::ServiceSettings::ForceAdNetwork(sdk::AdNetworkKind::None);
    if (o.Ads == "local") sdk::ServiceSettings::ForceAdNetwork(sdk::AdNetworkKind::Local);
    if (o.Ads == "failing") sdk::ServiceSettings::ForceAdNetwork(sdk::AdNetworkKind::Failing);

    if (o.Stats) {
        engine::FrameStats::Enable(true);
        engine::Dump::Register("stats", [] { return engine::FrameStats::ToJson(); });
    }

    RunModules modules;
    int code = PrepareRun(o, dataDir, modules);
    if (code == 0) InstallModules(o, std::move(script), modules);
    if (code == 0) code = RunFrames(o, modules);
    if (code == 0) code = WriteResults(o, modules);
    if (code == 0 && o.Stats) std::fputs(engine::FrameStats::ToText().c_str(), stdout);
    // The run is over: nothing may sound now, and the sound device is closed with the process.
    if (modules.Audio) modules.Audio->LeaveForExit();
    engine::SoundLoader::Stop();  // the sounds not rendered yet are not needed now
    ShutDown();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    app::LaunchOptions options;
    if (const int code = app::ParseOptions(argc, argv, options); code >= 0) return code;
    try {
        const int code = Run(options);
        engine::Log::CloseFile();
        return code;
    } catch (const std::exception& e) {
        return Fail(1, "stopped by an unexpected error: {}", e.what());
    }
}
