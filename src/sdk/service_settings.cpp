/*
 * Keeps one settings object for the process and builds it in layers: the asset or the defaults,
 * then the environment variables, then the forced ad network. Install redoes all the layers in
 * place, so a reference from Current stays valid and sees the new values. AfterLoad checks the
 * designer values of an asset, while the key formats have their own checks for callers to use.
 */
#include "sdk/service_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"

namespace sdk {
namespace {

// Kept outside the settings object because Install overwrites that object as a whole.
std::optional<AdNetworkKind> g_forcedAdNetwork;

ServiceSettings& Storage() {
    static ServiceSettings settings = [] {
        ServiceSettings s;
        s.ApplyEnvironment();
        return s;
    }();
    return settings;
}

[[maybe_unused]] const bool kReset = engine::ProcessState::Register("service settings", [] {
    // Cleared before Install, which would otherwise put the forced network back into the fresh
    // defaults.
    g_forcedAdNetwork.reset();
    ServiceSettings::Install(nullptr);
});

void Override(std::string& value, const char* variable) {
    const char* v = std::getenv(variable);
    // A variable that is set but empty counts as unset, so it cannot blank out a key from the
    // asset.
    if (v && *v) value = v;
}

void CheckNotNegative(engine::Reflector& r, const std::string& field, float value) {
    // Written as a negated test so that NaN, which fails every comparison, is reported too; "value
    // < 0" would let it through.
    if (!(value >= 0)) r.Error(r.Pointer() + "/LocalAds/" + field, "must be 0 seconds or more");
}

}  // namespace

void LocalAdNetworkSettings::Reflect(engine::Reflector& r) {
    r("LoadSeconds", LoadSeconds);
    r("FillRate", FillRate);
    r("RewardedRetrySeconds", RewardedRetrySeconds);
    r("InterstitialSeconds", InterstitialSeconds);
    r("RewardedSeconds", RewardedSeconds);
    r("NoFill", NoFill);
    r("LoadFailure", LoadFailure);
    r("ShowFailure", ShowFailure);
    r("RewardName", RewardName);
    r("RewardAmount", RewardAmount);
    r("PlacementName", PlacementName);
    r("Overlay", Overlay);
}

void ServiceSettings::Reflect(engine::Reflector& r) {
    r("AttributionApiKey", AttributionApiKey);
    r("AnalyticsGameKey", AnalyticsGameKey);
    r("AnalyticsSecretKey", AnalyticsSecretKey);
    r("AdsAppKey", AdsAppKey);
    r("AdsSdkName", AdsSdkName);
    r("AdNetwork", AdNetwork);
    r("LocalAds", LocalAds);
}

void ServiceSettings::AfterLoad(engine::Reflector& r) {
    CheckNotNegative(r, "LoadSeconds", LocalAds.LoadSeconds);
    CheckNotNegative(r, "RewardedRetrySeconds", LocalAds.RewardedRetrySeconds);
    CheckNotNegative(r, "InterstitialSeconds", LocalAds.InterstitialSeconds);
    CheckNotNegative(r, "RewardedSeconds", LocalAds.RewardedSeconds);
    if (!(LocalAds.FillRate >= 0 && LocalAds.FillRate <= 1))
        r.Error(r.Pointer() + "/LocalAds/FillRate", "must be a share from 0 to 1");
    // The local network draws its ads from this template; without one it could show none.
    if (AdNetwork != AdNetworkKind::None && !LocalAds.Overlay)
        r.Error(r.Pointer() + "/LocalAds/Overlay", "names no overlay template, which the local ad network draws");
}

void ServiceSettings::ApplyEnvironment() {
    Override(AttributionApiKey, "SPINSHOT_ATTRIBUTION_API_KEY");
    Override(AnalyticsGameKey, "SPINSHOT_ANALYTICS_GAME_KEY");
    Override(AnalyticsSecretKey, "SPINSHOT_ANALYTICS_SECRET_KEY");
    Override(AdsAppKey, "SPINSHOT_ADS_APP_KEY");
    Override(AdsSdkName, "SPINSHOT_ADS_SDK_NAME");
}

const ServiceSettings& ServiceSettings::Current() { return Storage(); }

// The assignment replaces every field, so the environment has to be applied again after it. The
// forced network comes last and so wins over the asset; null starts from the defaults.
void ServiceSettings::Install(const ServiceSettings* from) {
    ServiceSettings& s = Storage();
    s = from ? *from : ServiceSettings{};
    s.ApplyEnvironment();
    if (g_forcedAdNetwork) s.AdNetwork = *g_forcedAdNetwork;
}

// Takes effect at once as well as in later Installs. Passing none drops the choice, but the
// current network stays as it is until the next Install.
void ServiceSettings::ForceAdNetwork(std::optional<AdNetworkKind> kind) {
    g_forcedAdNetwork = kind;
    Storage().AdNetwork = kind ? *kind : Storage().AdNetwork;
}

// Plain character ranges keep the result independent of the locale. The length must match exactly,
// so an empty key or one with a trailing space fails.
bool ServiceSettings::IsValidAttributionKey(const std::string& key) {
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Hex digits in lower case only: a key with "A" to "F" is refused.
bool ServiceSettings::IsValidAdsAppKey(const std::string& key) {
    return key.size() == 8 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); });
}

}  // namespace sdk
