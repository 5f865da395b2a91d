#pragma once
// AdsWrapper: the game's one object between the ad-mediation service and the rest of the game. One per
// process, made by Helper::InitializeAds, kept in the service registry and injected into the frame
// group.
//
// This is the wrapper's stand-in: it keeps the wrapper's timing state at its start values and answers
// every request at once without an ad (the ad-mediation back end and its pacing rules plug in here).
#include <nlohmann/json.hpp>
#include <string>

#include "engine/rx/one_shot.h"

namespace game {

class AdsWrapper {
public:
    virtual ~AdsWrapper() = default;

    // Start values lie far in the past of their clocks, so the first interstitial and the first
    // request are never held back.
    float _lastInterstitialTime = -10000;        // real seconds since start-up
    float _lastInterstitialRequestTime = -1000;  // game seconds
    float _interstitialRequestDelay = 10;        // game seconds
    bool _hasDelayedInterstitialRequest = false;

    void Init();
    // Returns at once whether or not an ad is shown.
    void ShowInterstitial();
    void RequestInterstitial();
    void ShowBanner();
    // Whether a rewarded video can be shown now; the stand-in never has one.
    virtual bool HasRewarded() const { return false; }
    // A one-shot yes/no: true once the player earned the reward, false when no video could be shown.
    // The stand-in answers false inside the subscribe call. Virtual so a test can answer for the ad
    // service.
    virtual engine::OneShot<bool> ShowRewarded(const std::string& placementId);

    // What the stand-in was asked to do, for dumps and tests.
    int InitCount() const { return _initCount; }
    int InterstitialShowRequests() const { return _interstitialShows; }
    nlohmann::json ToJson() const;

private:
    int _initCount = 0;
    int _interstitialShows = 0;
    int _interstitialRequests = 0;
    int _bannerShows = 0;
};

}  // namespace game
