#include "game/services/analytics_wrapper.h"

#include <fmt/format.h>

#include "engine/core/process_state.h"
#include "sdk/service_settings.h"

namespace game {

using sdk::AdAction;
using sdk::AdType;
using sdk::ProgressionStatus;

namespace {
// The values of the social parameter "Action".
const std::string kShow = "Show";
const std::string kFailed = "Failed";
const std::string kLoaded = "Loaded";
const std::string kRequest = "Request";
const std::string kAwardReceived = "AwardReceived";
const std::string kClicked = "Clicked";
}  // namespace

const bool AnalyticsWrapper::_resetRegistered =
    engine::ProcessState::Register("analytics wrapper", &AnalyticsWrapper::ResetState);

void AnalyticsWrapper::ResetState() {
    eventCache.clear();
    _spare.clear();
    _counts.fill(0);
    _reported.clear();
}

// Counted in a fixed table, not in the map by name: the first report of an operation may come in
// the middle of play (the first rewarded video loaded), where a new key would allocate.
void AnalyticsWrapper::Count(const char* operation) {
    for (size_t i = 0; i < kOperations.size(); ++i)
        if (std::string_view(kOperations[i]) == operation) ++_counts[i];
}

const std::map<std::string, int>& AnalyticsWrapper::Reported() {
    // Brought up to date in place: an entry, once there, stays until a process reset, so what a
    // caller holds of the map stays valid when it asks again.
    for (size_t i = 0; i < kOperations.size(); ++i)
        if (_counts[i] > 0) _reported.try_emplace(kOperations[i]).first->second = _counts[i];
    return _reported;
}

void AnalyticsWrapper::Level(const char* operation, int level, ProgressionStatus status, const char* socialEvent) {
    Count(operation);
    sdk::PlayAnalytics::AddProgressionEvent(status, fmt::format("Level{}", level));
    // The level events build their own dictionary; eventCache belongs to the ad events.
    if (sdk::SocialEvents::IsInitialized())
        sdk::SocialEvents::LogAppEvent(socialEvent, {{sdk::SocialEvents::kLevelParameter, level}});
}

void AnalyticsWrapper::Ad(const char* operation, AdAction action, AdType type, const std::string& adUnitId,
                          const char* socialEvent,
                          std::initializer_list<std::pair<const char*, const std::string*>> parameters) {
    Count(operation);
    sdk::PlayAnalytics::AddAdEvent(action, type, sdk::ServiceSettings::Current().AdsSdkName, adUnitId);
    if (!sdk::SocialEvents::IsInitialized()) return;
    // Cleared and filled again, but the entries keep their text's room from one event to the next:
    // those past this event's parameters wait in _spare, so an ad event in play allocates nothing
    // once its texts have been seen.
    while (eventCache.size() > parameters.size()) {
        _spare.push_back(std::move(eventCache.back()));
        eventCache.pop_back();
    }
    while (eventCache.size() < parameters.size()) {
        if (_spare.empty()) {
            eventCache.emplace_back();
            continue;
        }
        eventCache.push_back(std::move(_spare.back()));
        _spare.pop_back();
    }
    size_t i = 0;
    for (const auto& [name, value] : parameters) {
        auto& [key, held] = eventCache[i++];
        key.assign(name);
        if (auto* text = std::get_if<std::string>(&held))
            text->assign(*value);
        else
            held = *value;
    }
    sdk::SocialEvents::LogAppEvent(socialEvent, eventCache);
}

void AnalyticsWrapper::LogLevelStart(int level) {
    Level("LogLevelStart", level, ProgressionStatus::Start, sdk::SocialEvents::kLevelAchieved);
}

void AnalyticsWrapper::LogLevelFail(int level) { Level("LogLevelFail", level, ProgressionStatus::Fail, "FailedLevel"); }

void AnalyticsWrapper::LogLevelWin(int level) {
    Level("LogLevelWin", level, ProgressionStatus::Complete, "CompletedLevel");
}

void AnalyticsWrapper::ShowInterstitial(const std::string& adUnitId) {
    Ad("ShowInterstitial", AdAction::Show, AdType::Interstitial, adUnitId, "Interstitial",
       {{"AdUnit", &adUnitId}, {"Action", &kShow}});
}

void AnalyticsWrapper::InterstitialFailed(const std::string& adUnitId, const std::string& reason) {
    Ad("InterstitialFailed", AdAction::FailedShow, AdType::Interstitial, adUnitId, "Interstitial",
       {{"AdUnit", &adUnitId}, {"Action", &kFailed}, {"Reason", &reason}});
}

void AnalyticsWrapper::InterstitialRequest(const std::string& adUnitId) {
    Ad("InterstitialRequest", AdAction::Request, AdType::Interstitial, adUnitId, "Interstitial",
       {{"AdUnit", &adUnitId}, {"Action", &kRequest}});
}

void AnalyticsWrapper::RewardedVideoFailed(const std::string& adUnitId, const std::string& placementId,
                                           const std::string& reason) {
    Ad("RewardedVideoFailed", AdAction::FailedShow, AdType::RewardedVideo, adUnitId, "RV",
       {{"AdUnit", &adUnitId}, {"Action", &kFailed}, {"Reason", &reason}, {"Placement", &placementId}});
}

void AnalyticsWrapper::RewardedVideoReceiveAward(const std::string& adUnitId, const std::string& placementId) {
    Ad("RewardedVideoReceiveAward", AdAction::RewardReceived, AdType::RewardedVideo, adUnitId, "RV",
       {{"AdUnit", &adUnitId}, {"Action", &kAwardReceived}, {"Placement", &placementId}});
}

void AnalyticsWrapper::RewardedVideoStartShow(const std::string& adUnitId, const std::string& placementId) {
    Ad("RewardedVideoStartShow", AdAction::Show, AdType::RewardedVideo, adUnitId, "RV",
       {{"AdUnit", &adUnitId}, {"Action", &kShow}, {"Placement", &placementId}});
}

void AnalyticsWrapper::RewardedVideoLoaded(const std::string& adUnitId) {
    Ad("RewardedVideoLoaded", AdAction::Loaded, AdType::RewardedVideo, adUnitId, "RV",
       {{"AdUnit", &adUnitId}, {"Action", &kLoaded}});
}

void AnalyticsWrapper::BannerClicked(const std::string& adUnitId) {
    Ad("BannerClicked", AdAction::Clicked, AdType::Banner, adUnitId, "Banner",
       {{"AdUnit", &adUnitId}, {"Action", &kClicked}});
}

void AnalyticsWrapper::BannerFailed(const std::string& adUnitId, const std::string& reason) {
    // Reason before Action, unlike the other ad events: the order the dashboards were set up with.
    Ad("BannerFailed", AdAction::FailedShow, AdType::Banner, adUnitId, "Banner",
       {{"AdUnit", &adUnitId}, {"Reason", &reason}, {"Action", &kFailed}});
}

}  // namespace game
