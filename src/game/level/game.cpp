#include "game/level/game.h"

#include <exception>

#include "engine/core/frame_stats.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "game/core/configuration.h"
#include "game/core/effect_cache.h"
#include "game/core/run_display.h"
#include "game/core/scene_data.h"
#include "game/level/frame.h"
#include "game/level/long_lived_services.h"
#include "game/level/step_limit.h"
#include "game/level/system_timer.h"
#include "game/services/ads_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/ui/ui.h"
#include "sdk/social_events.h"

namespace game {

void Game::Reflect(engine::Reflector& r) {
    r("SceneData", SceneData);
    r("Configuration", Configuration);
}

void Game::Start() {
    StartRoutine(Run(), "Game");
    // Short of memory: the effect copies made for the busiest moments so far go; the warm ones stay.
    _appEvents = engine::Lifecycle::Add([this](engine::AppEvent e) {
        if (e != engine::AppEvent::LowMemory || !Configuration) return;
        const int dropped = Helper::TrimCached(Configuration->PrewarmedEffects);
        engine::Log::Info("Game: low memory: {} idle effect copies dropped", dropped);
    });
}

engine::Routine Game::Run() {
    game::SceneData* sceneData = SceneData.Get();
    if (!sceneData || !Configuration) {
        engine::Log::Error("Game \"{}\": the level scene sets no {}", GetSceneObject().Name,
                           sceneData ? "Configuration" : "SceneData");
        co_return;
    }

    _world = std::make_unique<ecs::World>();
    _systems = std::make_unique<ecs::Systems>(*_world);
    GameData = std::make_unique<game::GameData>();

    engine::Services::Set<ecs::World>(_world.get());
    engine::Services::Set<game::Configuration>(Configuration);
    engine::Services::Set<game::SceneData>(sceneData);
    engine::Services::Set<game::GameData>(GameData.get());

    // The social service serves app events only: no callbacks, no login.
    if (!sdk::SocialEvents::IsInitialized()) sdk::SocialEvents::Init();

    Helper::FullInit();
    UI* ui = Helper::InitializeUi();
    if (ui) ui->ResetState();

    AddFrameSystems(*_systems);

    _systems->Inject(GameData.get()).Inject(Configuration).Inject(sceneData);
    if (AdsWrapper* ads = engine::Services::Get<AdsWrapper>()) _systems->Inject(ads);
    // The screen root also stands for the run's display of the track systems, which know no screens.
    if (ui) _systems->Inject(ui).Inject(static_cast<RunDisplay*>(ui));
    try {
        _systems->Init();
    } catch (const std::exception& e) {
        // A level whose systems cannot start would fail again every frame; leave it empty instead.
        engine::Log::Error("Game \"{}\": the frame group failed to initialise: {}", GetSceneObject().Name, e.what());
        TearDown();
        co_return;
    }
    if (engine::FrameStats::On()) {
        _timer = std::make_unique<SystemTimer>(*_systems);
        _systems->SetRunTimer(_timer.get());
    }

    co_await engine::NextFrame{};
    LoadingScreen::Show(false);
}

void Game::Update() {
    if (!_systems) return;
    // Paused by the player (or for them, when the app went away): the run stands exactly as it was,
    // whatever the finger does over the pause screen.
    if (engine::Time::HeldByGameThisFrame()) return;
    // Read every frame: the tuning screen may change the speeds in play.
    engine::Time::MaxStep = Helper::LongestStep(*Configuration);
    try {
        _systems->Run();
    } catch (const std::exception& e) {
        // The failing system ends this frame's run; the next frame runs the group from the start.
        engine::Log::Error("Game \"{}\": {}", GetSceneObject().Name, e.what());
    }
}

void Game::OnDestroy() {
    if (_appEvents) engine::Lifecycle::Remove(_appEvents);
    _appEvents = 0;
    // The level's effect copies go with its scene; the next level starts with no idle copies.
    Helper::ClearCached();
    TearDown();
}

void Game::TearDown() {
    if (!_systems) return;
    engine::Time::MaxStep = 0;  // the next level sets its own; a scene without one runs frames whole
    _systems->Destroy();
    _systems.reset();
    _timer.reset();
    if (engine::Services::Get<ecs::World>() == _world.get()) engine::Services::Set<ecs::World>(nullptr);
    if (engine::Services::Get<game::GameData>() == GameData.get()) engine::Services::Set<game::GameData>(nullptr);
    _world->Destroy();
    _world.reset();
    GameData.reset();
}

}  // namespace game
