#pragma once
// AdsWrapper: the game's one object between the ad-mediation service (sdk/ad_mediation.h) and the
// rest of the game. One per process, made by Helper::InitializeAds, kept in the service registry and
// injected into the frame group.
//
// For now it passes every request straight on to the service and keeps its pacing state at the start
// values; the pacing rules, the sound muting and the ad analytics plug in here.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/rx/one_shot.h"
#include "sdk/ad_mediation.h"

namespace game {

class AdsWrapper {
public:
    // With the build's ad-mediation back end, or the one given.
    explicit AdsWrapper(std::unique_ptr<sdk::AdMediation> mediation = sdk::AdMediation::Create());
    virtual ~AdsWrapper() = default;

    void Init();
    // Returns at once whether or not an ad is shown.
    void ShowInterstitial();
    void RequestInterstitial();
    void ShowBanner();
    // Whether a rewarded video can be shown now.
    virtual bool HasRewarded() const;
    // A one-shot yes/no: true once the player earned the reward, false when no video could be shown.
    // `placementId` names the caller for analytics. Virtual so a test can answer for the ad service.
    virtual engine::OneShot<bool> ShowRewarded(const std::string& placementId);

    // What the game asked of the wrapper, for dumps and tests.
    int InitCount() const { return _initCount; }
    int InterstitialShowRequests() const { return _interstitialShows; }
    nlohmann::json ToJson() const;

private:
    std::unique_ptr<sdk::AdMediation> _mediation;
    // Start values lie far in the past of their clocks, so the first interstitial and the first
    // request are never held back.
    float _lastInterstitialTime = -10000;        // real seconds since start-up
    float _lastInterstitialRequestTime = -1000;  // game seconds
    float _interstitialRequestDelay = 10;        // game seconds
    bool _hasDelayedInterstitialRequest = false;

    int _initCount = 0;
    int _interstitialShows = 0;
    int _interstitialRequests = 0;
    int _bannerShows = 0;
};

}  // namespace game
