// Desktop back end of the game-analytics service: nothing leaves the device; each event becomes one
// line of the analytics record (event_journal.h), as the dashboard would receive it:
//   {"frame":..,"time":..,"service":"analytics","event":"Progression","status":"Start","progression":"Level0"}
//   {..,"service":"analytics","event":"Ad","action":"Request","type":"Interstitial","sdk":"..","placement":".."}
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/event_journal.h"
#include "sdk/play_analytics.h"
#include "sdk/service_settings.h"

namespace sdk::PlayAnalytics {
namespace {
// Doubles as the initialised flag: IsInitialized is true while this is above 0. The process reset
// below returns it and the log switch to their starting values.
int g_initializeCount = 0;
bool g_infoLog = false;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("game analytics", [] {
    g_initializeCount = 0;
    g_infoLog = false;
});

// The common end of both event kinds. The record gets the line whatever InfoLog says; the switch
// only adds a copy to the log.
void Send(EventJournal::Line& line) {
    EventJournal::Append(line);
    if (g_infoLog) engine::Log::Info("game analytics: {}", line.Text());
}
}  // namespace

// Each call is counted and takes over the InfoLog of the settings it is given, so the latest call
// decides. The keys are only tested for being empty, and just the outcome is logged, never their
// values. Both must be present for "keys set"; missing keys do not stop the start.
void Initialize(const AnalyticsSettings& settings) {
    ++g_initializeCount;
    g_infoLog = settings.InfoLog;
    const ServiceSettings& keys = ServiceSettings::Current();
    const bool keysSet = !keys.AnalyticsGameKey.empty() && !keys.AnalyticsSecretKey.empty();
    engine::Log::Info(
        "game analytics: desktop back end initialised, build \"{}\" ({}); events go to the analytics record",
        settings.Build, keysSet ? "keys set" : "no keys in the settings");
}

bool IsInitialized() { return g_initializeCount > 0; }
int InitializeCount() { return g_initializeCount; }

// NameOf turns the status into text, so the record does not depend on the enum's numeric values:
// Complete for "Level3" is stored as status "Complete", progression "Level3".
void AddProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Send(EventJournal::NewLine("analytics")
             .Field("event", "Progression")
             .Field("status", NameOf(status))
             .Field("progression", progression));
}

void AddAdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement) {
    Send(EventJournal::NewLine("analytics")
             .Field("event", "Ad")
             .Field("action", NameOf(action))
             .Field("type", NameOf(type))
             .Field("sdk", adSdkName)
             .Field("placement", placement));
}

// These strings end up in the record, so changing one changes what its readers see. They are
// literals, so the returned pointer stays valid for the whole run.
const char* NameOf(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "?";
}

const char* NameOf(AdAction action) {
    switch (action) {
        case AdAction::Show:
            return "Show";
        case AdAction::FailedShow:
            return "FailedShow";
        case AdAction::RewardReceived:
            return "RewardReceived";
        case AdAction::Request:
            return "Request";
        case AdAction::Loaded:
            return "Loaded";
        case AdAction::Clicked:
            return "Clicked";
    }
    // Reached only by a value outside the listed enumerators. The switch has no default, which
    // lets compilers warn when a new enumerator lacks a case.
    return "?";
}

const char* NameOf(AdType type) {
    switch (type) {
        case AdType::Interstitial:
            return "Interstitial";
        case AdType::RewardedVideo:
            return "RewardedVideo";
        case AdType::Banner:
            return "Banner";
    }
    return "?";
}

}  // namespace sdk::PlayAnalytics
