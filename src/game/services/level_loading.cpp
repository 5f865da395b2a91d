#include "game/services/level_loading.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/services/ads_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/services/progress.h"

namespace game::Helper {

int ClampLevel(int storedLevel, std::size_t count) {
    const int last = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(INT32_MAX))) - 1;
    return std::clamp(storedLevel, 0, last);
}

void LoadLevel(bool showInterstitial) {
    if (showInterstitial)
        if (AdsWrapper* ads = engine::Services::Get<AdsWrapper>()) ads->ShowInterstitial();
    LoadingScreen::Show(true);
    Configuration* configuration = engine::Services::Get<Configuration>();
    if (!configuration) {
        engine::Log::Error("LoadLevel: no Configuration is registered");
        return;
    }
    // An empty list would index nothing; the asset check refuses it, and a run that gets here anyway
    // stays on its scene rather than reading past the list.
    if (configuration->Levels.empty()) {
        engine::Log::Error("LoadLevel: Configuration \"{}\" lists no level scenes", configuration->AssetName);
        return;
    }
    const int index = ClampLevel(Progress::CurrentLevel(), configuration->Levels.size());
    engine::Runtime::Get().LoadScene(configuration->Levels[static_cast<std::size_t>(index)]);
}

}  // namespace game::Helper
