#include "game/level/boot.h"

#include "engine/assets/asset_database.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/level/long_lived_services.h"
#include "game/services/level_loading.h"
#include "sdk/service_settings.h"

namespace game {

void Boot::Reflect(engine::Reflector& r) { r("Configuration", Configuration); }

void Boot::Start() { StartRoutine(Run(), "Boot"); }

engine::Routine Boot::Run() {
    // The services started below read their keys from here; the environment overrides the asset. An
    // asset set without settings leaves the process's as they are (the defaults and the environment).
    if (const auto* settings = engine::AssetDatabase::Get().Find<sdk::ServiceSettings>("settings"))
        sdk::ServiceSettings::Install(settings);
    engine::Services::Set<game::Configuration>(Configuration);
    Helper::FullInit();
    // The services' own Start (the cover and the screen root move to the scene that survives loads)
    // must run before the boot scene is replaced.
    co_await engine::NextFrame{};
    Helper::LoadLevel(false);
}

}  // namespace game
