#include "game/level/long_lived_services.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/services/ads_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/ui/ui.h"
#include "sdk/haptic.h"
#include "sdk/install_attribution.h"
#include "sdk/play_analytics.h"
#include "sdk/service_settings.h"

namespace game::Helper {
namespace {

// The ads wrapper is a plain object that lives for the process; the registry only points at it.
std::unique_ptr<AdsWrapper>& AdsOwner() {
    static std::unique_ptr<AdsWrapper> owner;
    return owner;
}
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("ads wrapper", [] { AdsOwner().reset(); });

Configuration* RegisteredConfiguration(const char* caller) {
    Configuration* configuration = engine::Services::Get<Configuration>();
    if (!configuration) engine::Log::Error("{}: no Configuration is registered", caller);
    return configuration;
}

}  // namespace

void FullInit() {
    InitializeAttribution();
    InitializeAnalytics();
    InitializeLoadingScreen();
    InitializeAds();
    InitializeUi();
    // The platform's haptic half too: the first cube shot down must not be what makes it.
    sdk::Haptic::Init();
}

UI* InitializeUi() {
    Configuration* configuration = RegisteredConfiguration("InitializeUi");
    if (!engine::Services::Has<UI>() && configuration) {
        if (!configuration->UI || !configuration->UI->Root) {
            engine::Log::Error("InitializeUi: Configuration \"{}\" has no UI template", configuration->AssetName);
            return nullptr;
        }
        engine::SceneObject& copy = engine::Instantiate(*configuration->UI->Root);
        UI* ui = copy.GetComponent<UI>();
        if (!ui) engine::Log::Error("InitializeUi: the UI template \"{}\" has no UI component", copy.Name);
        engine::Services::Set<UI>(ui);
    }
    return engine::Services::Get<UI>();
}

void InitializeLoadingScreen() {
    if (engine::Services::Has<LoadingScreen>()) return;
    Configuration* configuration = RegisteredConfiguration("InitializeLoadingScreen");
    if (!configuration) return;
    if (!configuration->LoadingScreen || !configuration->LoadingScreen->Root) {
        engine::Log::Error("InitializeLoadingScreen: Configuration \"{}\" has no LoadingScreen template",
                           configuration->AssetName);
        return;
    }
    engine::SceneObject& copy = engine::Instantiate(*configuration->LoadingScreen->Root);
    LoadingScreen* cover = copy.GetComponent<LoadingScreen>();
    if (!cover) engine::Log::Error("InitializeLoadingScreen: the template \"{}\" has no LoadingScreen", copy.Name);
    engine::Services::Set<LoadingScreen>(cover);
}

namespace {
// The ad network of the settings (or of spinshot --ads); none, with one log line, when the
// application key is malformed, so a mistyped key never reaches a service and the game plays on.
std::unique_ptr<sdk::AdMediation> MakeAdNetwork() {
    const sdk::ServiceSettings& settings = sdk::ServiceSettings::Current();
    if (settings.AdNetwork != sdk::AdNetworkKind::None && !sdk::ServiceSettings::IsValidAdsAppKey(settings.AdsAppKey)) {
        engine::Log::Error(
            "ads: the application key (AdsAppKey) is not 8 lower-case hexadecimal characters; ads are off");
        return sdk::MakeNullAdMediation();
    }
    return sdk::AdMediation::Create(settings.AdNetwork, settings.LocalAds);
}
}  // namespace

void InitializeAds() {
    if (engine::Services::Has<AdsWrapper>()) return;
    AdsOwner() = std::make_unique<AdsWrapper>(MakeAdNetwork());
    // Registered before Init, so anything Init reaches finds the wrapper already in place.
    engine::Services::Set<AdsWrapper>(AdsOwner().get());
    AdsOwner()->Init();
}

void InitializeAnalytics() {
    if (engine::Services::Has<sdk::AnalyticsSettings>()) return;
    Configuration* configuration = RegisteredConfiguration("InitializeAnalytics");
    if (!configuration) return;
    if (!configuration->AnalyticsTemplate || !configuration->AnalyticsTemplate->Root) {
        engine::Log::Error("InitializeAnalytics: Configuration \"{}\" has no AnalyticsTemplate",
                           configuration->AssetName);
        return;
    }
    engine::SceneObject& copy = engine::Instantiate(*configuration->AnalyticsTemplate->Root);
    sdk::AnalyticsSettings* settings = copy.GetComponent<sdk::AnalyticsSettings>();
    if (!settings) {
        engine::Log::Error("InitializeAnalytics: the template \"{}\" has no AnalyticsSettings", copy.Name);
        engine::Destroy(copy);
        return;
    }
    // The service keeps using its settings object for the whole process, so it must outlive the scene.
    engine::DontDestroyOnLoad(copy);
    sdk::PlayAnalytics::Initialize(*settings);
    engine::Services::Set<sdk::AnalyticsSettings>(settings);
}

void InitializeAttribution() {
    if (engine::Services::Has<sdk::InstallAttribution>()) return;
    const std::string& key = sdk::ServiceSettings::Current().AttributionApiKey;
    sdk::InstallAttribution* instance = sdk::InstallAttribution::GetInstance(key);
    // Registered either way, so later start-ups find it and say this once.
    if (sdk::ServiceSettings::IsValidAttributionKey(key))
        instance->Connect();
    else
        engine::Log::Error(
            "install attribution: the API key (AttributionApiKey) is not 32 upper-case letters and digits; "
            "attribution is off");
    engine::Services::Set<sdk::InstallAttribution>(instance);
}

}  // namespace game::Helper
