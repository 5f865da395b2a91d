#pragma once
// The game-analytics service: progression and ad events for the studio's dashboards.
//
// AnalyticsSettings is the component on the service's settings object (a scene object made from
// Configuration.AnalyticsTemplate). It carries the non-secret options; the game and secret keys are
// read from ServiceSettings, never from a template asset.
//
// Back ends, one file each, chosen by the build: play_analytics_desktop.cpp (every desktop build and
// every test; each event becomes one line of the analytics record, event_journal.h, and nothing leaves
// the device).
#include <span>
#include <string>

#include "engine/core/type_registry.h"

namespace sdk {

class AnalyticsSettings final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(AnalyticsSettings)

    std::string Build = "1";  // the build name reported with every event
    bool InfoLog = false;     // the back end logs each event it sends

    void Reflect(engine::Reflector& r) override {
        r("Build", Build);
        r("InfoLog", InfoLog);
    }
};

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Show, FailedShow, RewardReceived, Request, Loaded, Clicked };
enum class AdType { Interstitial, RewardedVideo, Banner };

namespace PlayAnalytics {
// Starts the service with the options of `settings` and the keys of ServiceSettings.
void Initialize(const AnalyticsSettings& settings);
bool IsInitialized();
// How many times Initialize was called in this process (a process should initialise once).
int InitializeCount();

// A progression event: the status of the progression named `progression` ("Level0", ...).
void AddProgressionEvent(ProgressionStatus status, const std::string& progression);
// An ad event: what happened to an ad of `type` from the ad SDK named `adSdkName` at `placement`.
void AddAdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement);

// The names the events carry ("Start", "FailedShow", "RewardedVideo", ...).
const char* NameOf(ProgressionStatus status);
const char* NameOf(AdAction action);
const char* NameOf(AdType type);
}  // namespace PlayAnalytics

}  // namespace sdk
