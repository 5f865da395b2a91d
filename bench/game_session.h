#pragma once
// The game started in a benchmark's process as spinshot starts a headless run: the shipped assets,
// a fresh data folder, the seed of the golden replay, the engine's modules in frame order and the
// Boot scene. Shared by the benchmarks that play the game; each includes it once.
//
//     bench::GameSession game;
//     if (!game.Start(finger, "Benchmark")) state.SkipWithError(game.Error().c_str());
//     while (!game.Playing()) game.Frame();
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game_assets.h"
#include "app/modules.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/build_flags.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_module.h"
#include "engine/store/key_value_store.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"

namespace bench {

class GameSession {
public:
    static constexpr float FrameTime = 1.0f / 60.0f;

    GameSession() = default;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    ~GameSession() { Stop(); }

    // Starts the game with `finger` as its input (the built-in player or a script). With a `level`,
    // the menu leads to that scene instead of the configuration's first level, so a level that is not
    // in Configuration.Levels plays as the first one. False (Error says why) when it cannot start.
    bool Start(std::unique_ptr<engine::IInputSource> finger, const char* level = nullptr) {
        _data = std::filesystem::temp_directory_path() / ("spinshot-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_data);
        engine::ProcessState::ResetAll();
        game::RegisterAllTypes();
        if (!app::LoadGameAssets(SPINSHOT_ASSETS_DIR)) return Fail("the shipped assets do not load");
        if (level) {
            if (!engine::AssetDatabase::Get().HasScene(level)) return Fail(std::string("no scene ") + level);
            auto* configuration = engine::AssetDatabase::Get().Find<game::Configuration>("configuration");
            if (!configuration) return Fail("the shipped assets have no configuration");
            configuration->Levels = {level};
        }
        engine::KeyValueStore::Default().Open(_data / "progress.db");
        engine::Random::Seed(1);
        engine::SetHeadless(true);
        engine::SetAutoplay(true);

        _input = std::make_unique<engine::InputModule>(glm::ivec2{540, 960});
        _input->AddSource(std::move(finger));
        _physics = std::make_unique<engine::PhysicsModule>();
        _audio = engine::AudioModule::Create(true);
        app::InstallModules({_input.get(), _physics.get(), _audio.get(), nullptr});
        if (!engine::Runtime::Get().LoadSceneNow("Boot")) return Fail("the Boot scene does not load");
        return true;
    }

    void Frame() { engine::Runtime::Get().Frame(FrameTime); }

    // Frames until the run has started (the menu's tap), at most `limit`; true when it has.
    bool RunUntilPlaying(int limit = 600) {
        for (int f = 0; f < limit && !Playing(); ++f) Frame();
        return Playing();
    }

    static const game::GameData* Data() { return engine::Services::Get<game::GameData>(); }
    static bool Playing() {
        const game::GameData* data = Data();
        return data && data->State == game::States::Playing;
    }

    const std::string& Error() const { return _error; }

    // Every scene and module gone, the data folder removed; Start may be called again.
    void Stop() {
        if (_data.empty()) return;
        engine::ProcessState::ResetAll();
        _audio.reset();
        _physics.reset();
        _input.reset();
        std::filesystem::remove_all(_data);
        _data.clear();
    }

private:
    bool Fail(std::string why) {
        _error = std::move(why);
        return false;
    }

    std::filesystem::path _data;
    std::string _error;
    std::unique_ptr<engine::InputModule> _input;
    std::unique_ptr<engine::PhysicsModule> _physics;
    std::unique_ptr<engine::AudioModule> _audio;
};

}  // namespace bench
