#pragma once
// Keys and names the outside services need, supplied with the build and never written in code.
//
// Read once from the settings asset ("type": "ServiceSettings", normally assets/settings.json); each
// value can be replaced by an environment variable, so a release pipeline injects the real keys without
// putting them in the repository:
//
//   SPINSHOT_ATTRIBUTION_API_KEY   install-attribution API key (32 upper-case letters and digits)
//   SPINSHOT_ANALYTICS_GAME_KEY    game-analytics game key
//   SPINSHOT_ANALYTICS_SECRET_KEY  game-analytics secret key
//   SPINSHOT_ADS_APP_KEY           ad-mediation application key (8 lower-case hex digits)
//   SPINSHOT_ADS_SDK_NAME          the ad-mediation SDK's name reported to analytics
//
// Keys are secrets: nothing here, and nothing that uses these values, may write them to a log or a dump.
#include <string>

#include "engine/core/reflect.h"

namespace sdk {

class ServiceSettings final : public engine::Asset {
public:
    std::string AttributionApiKey;
    std::string AnalyticsGameKey;
    std::string AnalyticsSecretKey;
    std::string AdsAppKey;
    std::string AdsSdkName;

    void Reflect(engine::Reflector& r) override;

    // Replaces each value whose environment variable is set and not empty.
    void ApplyEnvironment();

    // The process's settings. Until Install is called they are empty, with the environment applied.
    static const ServiceSettings& Current();
    // Copies `from` (the loaded asset; may be null), applies the environment and makes it current.
    static void Install(const ServiceSettings* from);

    // Format checks of the key kinds, so a mistyped key is refused before it reaches an SDK.
    static bool IsValidAttributionKey(const std::string& key);  // 32 of [A-Z0-9]
    static bool IsValidAdsAppKey(const std::string& key);       // 8 of [0-9a-f]
};

}  // namespace sdk
