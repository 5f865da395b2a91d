#pragma once
// AdsWrapper: the game's one object between the ad-mediation service (sdk/ad_mediation.h) and the
// rest of the game. One per process, made by Helper::InitializeAds, kept in the service registry,
// found there by the screens and injected into the frame group (level set-up asks for the banner and
// an interstitial). It holds the game's rules of when to ask, nothing else:
//
// - Interstitials show only from level index 2 on (after the third level), and never within 30 s of
//   real time of the last interstitial or of the start of a rewarded video (real time keeps running
//   while the game is paused). One that is not ready is asked for instead, and reported.
// - Interstitial loads are paced on the game clock: at most one per 10 s of game time; a request that
//   comes sooner is postponed until the 10 s are up (a one-shot timer on the game clock), and at most
//   one postponed request waits at a time.
// - A rewarded video is a one-shot yes/no for the screen that asked: true once the reward is earned,
//   false at once when no video is available or when it fails to show, nothing when the player closes
//   it early. Each request has its own pair of handlers on the service, detached when it is answered
//   or disposed of; a request whose video was closed early is dropped when the next one starts, so it
//   never receives another video's result.
// - The game's sound is muted while a full-screen ad plays, and set back from Progress.MusicOn after.
// - Every ad event goes to the analytics wrapper, under the ad units "Interstitial", "RV" and "Banner".
//
// The service's events arrive on the main thread; the handlers that touch sound, progress or the
// request logic hand their work to the main-thread dispatcher, which runs it at its next turn.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/rx/one_shot.h"
#include "sdk/ad_mediation.h"

namespace game {

class AdsWrapper {
public:
    // Least real seconds between two interstitials, and between a rewarded start and an interstitial.
    static constexpr double InterstitialGap = 30;
    // The lowest level index that shows interstitials.
    static constexpr int FirstInterstitialLevel = 2;

    // Over the given service; by default the null one (nothing is ever ready).
    explicit AdsWrapper(std::unique_ptr<sdk::AdMediation> network = sdk::MakeNullAdMediation());
    ~AdsWrapper();
    AdsWrapper(const AdsWrapper&) = delete;
    AdsWrapper& operator=(const AdsWrapper&) = delete;

    // Checks the service's integration, starts it with the application key (ServiceSettings.AdsAppKey)
    // and subscribes the wrapper's handlers. Once per process.
    void Init();
    // Whether the service has a rewarded video available now.
    bool HasRewarded() const;
    // A one-shot yes/no for a rewarded video; `placementId` names the caller for analytics
    // ("DoubleCoinReward", "UnlockScreen", "AdditionalCubeScreen", "PrizeChest0" ...).
    engine::OneShot<bool> ShowRewarded(const std::string& placementId);
    // Shows an interstitial when the rules allow and one is ready; returns at once either way.
    void ShowInterstitial();
    // Asks the service to load an interstitial, paced.
    void RequestInterstitial();
    // Asks the service to load and show a banner at the bottom of the screen.
    void ShowBanner();
    // The back key, offered to a full-screen ad first: true when one is over the game and took it,
    // so nothing under it goes back, pauses or quits.
    bool TakeBackKey() { return _network->BackPressed(); }

    const sdk::AdMediation& Network() const { return *_network; }
    // The pacing state, for the dump: both clocks' last times, the postponed request, and how long
    // until an interstitial may show again.
    nlohmann::json PacingState() const;

private:
    // Runs `work` at the dispatcher's next turn, unless the wrapper has gone by then.
    void Post(void (AdsWrapper::*work)());
    // The sound of a full-screen ad's time: off, then back as the player set it.
    void Mute();
    void SetVolumeFromSettings();
    void AfterInterstitialClosed();
    void DropRewardedRequest();
    void DetachRewarded(uint64_t rewarded, uint64_t failed);

    std::unique_ptr<sdk::AdMediation> _network;
    // Start values lie far in the past of their clocks, so the first interstitial and the first
    // request are never held back.
    double _lastInterstitialTime = -10000;        // real seconds since start-up
    double _lastInterstitialRequestTime = -1000;  // game seconds
    double _interstitialRequestDelay = 10;        // game seconds
    bool _hasDelayedInterstitialRequest = false;

    engine::Subscription _delayedRequest;
    struct RewardedRequest {
        uint64_t Rewarded = 0;  // listener ids on the service's rewarded and show-failed events
        uint64_t Failed = 0;
    };
    std::optional<RewardedRequest> _rewardedRequest;
    // Posted work and request handlers hold it weakly: once the wrapper is gone they do nothing.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace game
