#include "sdk/service_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/process_state.h"

namespace sdk {
namespace {

ServiceSettings& Storage() {
    static ServiceSettings settings = [] {
        ServiceSettings s;
        s.ApplyEnvironment();
        return s;
    }();
    return settings;
}

[[maybe_unused]] const bool kReset =
    engine::ProcessState::Register("service settings", [] { ServiceSettings::Install(nullptr); });

void Override(std::string& value, const char* variable) {
    const char* v = std::getenv(variable);
    if (v && *v) value = v;
}

}  // namespace

void ServiceSettings::Reflect(engine::Reflector& r) {
    r("AttributionApiKey", AttributionApiKey);
    r("AnalyticsGameKey", AnalyticsGameKey);
    r("AnalyticsSecretKey", AnalyticsSecretKey);
    r("AdsAppKey", AdsAppKey);
    r("AdsSdkName", AdsSdkName);
}

void ServiceSettings::ApplyEnvironment() {
    Override(AttributionApiKey, "SPINSHOT_ATTRIBUTION_API_KEY");
    Override(AnalyticsGameKey, "SPINSHOT_ANALYTICS_GAME_KEY");
    Override(AnalyticsSecretKey, "SPINSHOT_ANALYTICS_SECRET_KEY");
    Override(AdsAppKey, "SPINSHOT_ADS_APP_KEY");
    Override(AdsSdkName, "SPINSHOT_ADS_SDK_NAME");
}

const ServiceSettings& ServiceSettings::Current() { return Storage(); }

void ServiceSettings::Install(const ServiceSettings* from) {
    ServiceSettings& s = Storage();
    s = from ? *from : ServiceSettings{};
    s.ApplyEnvironment();
}

bool ServiceSettings::IsValidAttributionKey(const std::string& key) {
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool ServiceSettings::IsValidAdsAppKey(const std::string& key) {
    return key.size() == 8 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); });
}

}  // namespace sdk
