#pragma once
// AnalyticsWrapper: the game's one entry point for level and ad events to the analytics services.
//
// Every operation sends at once: first its game-analytics event (sdk/play_analytics.h), then, only
// when the social service says it is initialised, its social event (sdk/social_events.h). The level
// events name the level "Level{level}" with the zero-based GameData.Level, so the first level is
// Level0, and give the social event the level as its one parameter. The ad events give the social
// event the parameters "AdUnit", "Action", "Reason", "Placement" (as each operation lists them, in
// that operation's order) through one shared dictionary, eventCache, cleared before each; the
// game-analytics ad event carries the ad SDK's name (ServiceSettings.AdsSdkName) and adUnitId as its
// placement.
//
// Called on the main thread only (the frame, screens, and the ad SDK's callbacks, which arrive
// there), so calls never overlap and the shared eventCache needs no lock.
#include <array>
#include <map>
#include <string>

#include "sdk/play_analytics.h"
#include "sdk/social_events.h"

namespace game {

class AnalyticsWrapper {
public:
    AnalyticsWrapper() = delete;

    // The run of level `level` started (state Playing), was lost, or was won.
    static void LogLevelStart(int level);
    static void LogLevelFail(int level);
    static void LogLevelWin(int level);

    // Ad events, sent by the ads wrapper.
    static void ShowInterstitial(const std::string& adUnitId);  // an interstitial has closed
    static void InterstitialFailed(const std::string& adUnitId, const std::string& reason);
    static void InterstitialRequest(const std::string& adUnitId);
    static void RewardedVideoFailed(const std::string& adUnitId, const std::string& placementId,
                                    const std::string& reason);
    static void RewardedVideoReceiveAward(const std::string& adUnitId, const std::string& placementId);
    static void RewardedVideoStartShow(const std::string& adUnitId, const std::string& placementId);
    static void RewardedVideoLoaded(const std::string& adUnitId);
    static void BannerClicked(const std::string& adUnitId);
    static void BannerFailed(const std::string& adUnitId, const std::string& reason);

    // The social parameters of the last ad event sent while the social service was initialised.
    static const sdk::SocialEvents::Parameters& EventCache() { return eventCache; }
    // How often each operation was called since start-up (or the last process reset), by its name,
    // for the dump.
    static const std::map<std::string, int>& Reported();

private:
    static void Level(const char* operation, int level, sdk::ProgressionStatus status, const char* socialEvent);
    static void Ad(const char* operation, sdk::AdAction action, sdk::AdType type, const std::string& adUnitId,
                   const char* socialEvent,
                   std::initializer_list<std::pair<const char*, const std::string*>> parameters);
    static void ResetState();
    static void Count(const char* operation);

    static inline sdk::SocialEvents::Parameters eventCache;
    static inline sdk::SocialEvents::Parameters _spare;  // entries eventCache has had, with their room
    // The operations' names, as Reported gives them.
    static constexpr std::array<const char*, 12> kOperations = {
        "LogLevelStart",          "LogLevelFail",        "LogLevelWin",         "ShowInterstitial",
        "InterstitialFailed",     "InterstitialRequest", "RewardedVideoFailed", "RewardedVideoReceiveAward",
        "RewardedVideoStartShow", "RewardedVideoLoaded", "BannerClicked",       "BannerFailed"};
    static inline std::array<int, kOperations.size()> _counts{};
    static inline std::map<std::string, int> _reported;  // filled from _counts when asked
    static const bool _resetRegistered;
};

}  // namespace game
