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
    _reported.clear();
}

void AnalyticsWrapper::Level(const char* operation, int level, ProgressionStatus status, const char* socialEvent) {
    ++_reported[operation];
    sdk::PlayAnalytics::AddProgressionEvent(status, fmt::format("Level{}", level));
    // The level events build their own dictionary; eventCache belongs to the ad events.
    if (sdk::SocialEvents::IsInitialized())
        sdk::SocialEvents::LogAppEvent(socialEvent, {{sdk::SocialEvents::kLevelParameter, level}});
}

void AnalyticsWrapper::Ad(const char* operation, AdAction action, AdType type, const std::string& adUnitId,
                          const char* socialEvent,
                          std::initializer_list<std::pair<const char*, const std::string*>> parameters) {
    ++_reported[operation];
    sdk::PlayAnalytics::AddAdEvent(action, type, sdk::ServiceSettings::Current().AdsSdkName, adUnitId);
    if (!sdk::SocialEvents::IsInitialized()) return;
    eventCache.clear();
    for (const auto& [name, value] : parameters) eventCache.emplace_back(name, *value);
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
