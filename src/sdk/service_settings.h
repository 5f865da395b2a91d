#pragma once
// Keys, names and switches the outside services need, supplied with the build and never written in
// code.
//
// Read once from the settings asset ("type": "ServiceSettings", normally assets/settings.json); each
// key can be replaced by an environment variable, so a release pipeline injects the real keys without
// putting them in the repository:
//
//   SPINSHOT_ATTRIBUTION_API_KEY   install-attribution API key (32 upper-case letters and digits)
//   SPINSHOT_ANALYTICS_GAME_KEY    game-analytics game key
//   SPINSHOT_ANALYTICS_SECRET_KEY  game-analytics secret key
//   SPINSHOT_ADS_APP_KEY           ad-mediation application key (8 lower-case hex digits)
//   SPINSHOT_ADS_SDK_NAME          the ad-mediation SDK's name reported to analytics
//
// The ad network that serves this process (AdNetwork) can be forced from the command line
// (spinshot --ads none|local|failing), which wins over the asset.
//
// Keys are secrets: nothing here, and nothing that uses these values, may write them to a log, a dump
// or the analytics record. The key formats are checked where each service starts (a malformed key turns
// that service off with one log line); the other values are designer data, checked when the asset loads.
#include <optional>
#include <span>
#include <string>

#include "engine/core/reflect.h"

namespace engine {
class Template;
}

namespace sdk {

// Which back end serves the ads: none (the null back end: nothing is ever ready), local (the desktop
// house-ad network, drawn over the game) or failing (the same network with every load of a banner
// or an interstitial failing and every rewarded video failing to show).
enum class AdNetworkKind { None, Local, Failing };

// A failure the local network reports: the code and description an SDK's error record carries.
struct AdFailure {
    int Code = 0;
    std::string Description;
    void Reflect(engine::Reflector& r) {
        r("Code", Code);
        r("Description", Description);
    }
};

// How the local network behaves. Every time is real seconds (the network does not stop when the game
// pauses), measured from the call that starts it.
struct LocalAdNetworkSettings {
    float LoadSeconds = 1.5f;                   // a banner, interstitial or rewarded load answers after this
    float FillRate = 0.9f;                      // 0..1: share of loads that find an ad; the rest answer "no fill"
    float RewardedRetrySeconds = 5;             // a rewarded video that found none is loaded again after this
    float InterstitialSeconds = 5;              // an interstitial's close control comes after this
    float RewardedSeconds = 15;                 // a rewarded video rewards after this; closing earlier gives nothing
    AdFailure NoFill{509, "No fill"};           // loads that found no ad (local), at 1 - FillRate
    AdFailure LoadFailure{520, "Load failed"};  // every banner and interstitial load (failing)
    AdFailure ShowFailure{524, "Show failed"};  // every rewarded video shown (failing)
    // The placement record of the rewarded video: what the network says it rewards, and where.
    std::string RewardName = "Coins";
    int RewardAmount = 1;
    std::string PlacementName = "DefaultRewardedVideo";
    // The cards and the banner strip the network draws over the game (a HouseAdOverlay template).
    engine::Template* Overlay = nullptr;

    void Reflect(engine::Reflector& r);
};

class ServiceSettings final : public engine::Asset {
public:
    std::string AttributionApiKey;
    std::string AnalyticsGameKey;
    std::string AnalyticsSecretKey;
    std::string AdsAppKey;
    std::string AdsSdkName;
    AdNetworkKind AdNetwork = AdNetworkKind::None;
    LocalAdNetworkSettings LocalAds;

    void Reflect(engine::Reflector& r) override;
    // Times not negative, the fill rate a share.
    void AfterLoad(engine::Reflector& r) override;

    // Replaces each key whose environment variable is set and not empty.
    void ApplyEnvironment();

    // The process's settings. Until Install is called they are the defaults, with the environment applied.
    static const ServiceSettings& Current();
    // Copies `from` (the loaded asset; may be null), applies the environment and the command line and
    // makes it current.
    static void Install(const ServiceSettings* from);
    // The command line's choice of ad network (none: the settings decide), kept across every Install
    // until the process resets.
    static void ForceAdNetwork(std::optional<AdNetworkKind> kind);

    // Format checks of the key kinds, so a mistyped key is refused before it reaches an SDK.
    static bool IsValidAttributionKey(const std::string& key);  // 32 of [A-Z0-9]
    static bool IsValidAdsAppKey(const std::string& key);       // 8 of [0-9a-f]
};

}  // namespace sdk

template <>
struct engine::EnumNames<sdk::AdNetworkKind> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"none", "local", "failing"};
        return n;
    }
};
