#pragma once
// The game-analytics service: progression, ad and design events for the studio's dashboards.
//
// AnalyticsSettings is the component on the service's settings object (a scene object made from
// Configuration.AnalyticsTemplate). It carries the non-secret options; the game and secret keys are
// read from ServiceSettings, never from a template asset.
//
// Back ends, one file each, chosen by the build: game_analytics_null.cpp (every desktop build and every
// test; logs one line at initialisation and sends nothing).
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

namespace GameAnalytics {
// Starts the service with the options of `settings` and the keys of ServiceSettings.
void Initialize(const AnalyticsSettings& settings);
bool IsInitialized();
// How many times Initialize was called in this process (a process should initialise once).
int InitializeCount();
}  // namespace GameAnalytics

}  // namespace sdk
