// Null back end of the game-analytics service: nothing leaves the device.
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/game_analytics.h"
#include "sdk/service_settings.h"

namespace sdk::GameAnalytics {
namespace {
int g_initializeCount = 0;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("game analytics", [] { g_initializeCount = 0; });
}  // namespace

void Initialize(const AnalyticsSettings& settings) {
    ++g_initializeCount;
    const ServiceSettings& keys = ServiceSettings::Current();
    const bool keysSet = !keys.AnalyticsGameKey.empty() && !keys.AnalyticsSecretKey.empty();
    engine::Log::Info("game analytics: null back end initialised, build \"{}\" ({})", settings.Build,
                      keysSet ? "keys set" : "no keys in the settings");
}

bool IsInitialized() { return g_initializeCount > 0; }
int InitializeCount() { return g_initializeCount; }

}  // namespace sdk::GameAnalytics
