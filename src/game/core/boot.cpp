#include "game/core/boot.h"

#include "engine/assets/asset_database.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/core/helper.h"
#include "sdk/service_settings.h"

namespace game {

void Boot::Reflect(engine::Reflector& r) { r("Configuration", Configuration); }

void Boot::Start() { StartRoutine(Run(), "Boot"); }

engine::Routine Boot::Run() {
    // The services started below read their keys from here; the environment overrides the asset.
    sdk::ServiceSettings::Install(engine::AssetDatabase::Get().Find<sdk::ServiceSettings>("settings"));
    engine::Services::Set<game::Configuration>(Configuration);
    Helper::FullInit();
    // The services' own Start (the cover and the screen root move to the scene that survives loads)
    // must run before the boot scene is replaced.
    co_await engine::NextFrame{};
    Helper::LoadLevel(false);
}

void LoadingScreen::Start() {
    engine::DontDestroyOnLoad(GetSceneObject());
    engine::Services::Set<LoadingScreen>(this);
}

void LoadingScreen::Show(bool state) {
    if (LoadingScreen* cover = engine::Services::Get<LoadingScreen>()) cover->GetSceneObject().SetActive(state);
}

}  // namespace game
