#pragma once
// The ad-mediation service: a banner at the bottom of the screen, interstitials and rewarded videos.
// The game never calls it directly: AdsWrapper (game/services) is the one object between it and the
// game, and holds the game's rules of when to ask.
//
// What the game relies on, and every back end provides:
// - calls: an integration check, initialisation with the application key, banner load (shown once
//   loaded), interstitial load / ready / show, rewarded video available / show; a show always takes
//   the service's default placement;
// - events (Events below), raised on the main thread, never inside the call that caused them unless
//   noted by the back end; a handler may subscribe and unsubscribe handlers while an event runs.
//
// Back ends, one file each, chosen by AdNetworkKind (settings, or spinshot --ads):
//   ad_mediation_null.cpp   none: nothing is ever ready, nothing is ever raised
//   ad_mediation_local.cpp  local and failing: the desktop house-ad network, drawn by the engine's UI
//                           (house_ad_overlay.h), deterministic under --seed
// This file's .cpp holds what every back end shares: the counts of what was asked and answered.
#include <memory>
#include <string>

#include "engine/ui/controls.h"
#include "sdk/service_settings.h"

namespace sdk {

// What the service says about an ad it rewarded or that was clicked.
struct AdPlacement {
    std::string RewardName;
    int RewardAmount = 0;
    std::string PlacementName;
};

// Why a load or a show failed.
struct AdError {
    int Code = 0;
    std::string Description;
    // "code : description", the form logs and analytics show.
    std::string Text() const;
};

// The service's events, in the engine's listener lists (AddListener returns an id for RemoveListener).
struct AdEvents {
    engine::UiEvent<const AdPlacement&> RewardedVideoClicked;
    engine::UiEvent<bool> RewardedVideoAvailabilityChanged;
    engine::UiEvent<> RewardedVideoClosed;
    engine::UiEvent<> RewardedVideoStarted;
    engine::UiEvent<const AdPlacement&> RewardedVideoRewarded;
    engine::UiEvent<const AdError&> RewardedVideoShowFailed;
    engine::UiEvent<> BannerLoaded;
    engine::UiEvent<const AdError&> BannerLoadFailed;
    engine::UiEvent<> BannerClicked;
    engine::UiEvent<> InterstitialReady;
    engine::UiEvent<const AdError&> InterstitialLoadFailed;
    engine::UiEvent<> InterstitialShown;
    engine::UiEvent<const AdError&> InterstitialShowFailed;
    engine::UiEvent<> InterstitialClosed;
};

// What the game asked of the service and what it answered, for dumps and tests.
struct AdCounts {
    int Inits = 0;
    int BannerLoads = 0;
    int InterstitialLoads = 0;
    int InterstitialShows = 0;  // shows asked for
    int RewardedShows = 0;      // shows asked for
    int BannersLoaded = 0;
    int InterstitialsShown = 0;
    int RewardedStarted = 0;
    int RewardsGranted = 0;
    int Failures = 0;  // load and show failures of every format
};

class AdMediation {
public:
    // The back end for `kind`, with the local network's settings (none ignores them).
    static std::unique_ptr<AdMediation> Create(AdNetworkKind kind, const LocalAdNetworkSettings& settings);

    virtual ~AdMediation() = default;
    AdMediation(const AdMediation&) = delete;
    AdMediation& operator=(const AdMediation&) = delete;

    // The game's calls, counted here and served by the back end.
    void ValidateIntegration();
    // Starts the service with the application key (a secret: kept, never logged).
    void Init(const std::string& appKey);
    // Loads a banner of the standard size at the bottom of the screen and shows it once loaded.
    void LoadBanner();
    void LoadInterstitial();
    bool IsInterstitialReady() const { return InterstitialReadyNow(); }
    void ShowInterstitial();
    bool IsRewardedVideoAvailable() const { return RewardedAvailableNow(); }
    void ShowRewardedVideo();
    // The back key (the phone's back button, Escape on the desktop) while a full-screen ad is over
    // the game belongs to the ad, as it belongs to the ad's own screen on a phone: true when an ad
    // took it (doing what its close control does, if that shows), false when none shows and the key
    // is the game's.
    bool BackPressed() { return DoBackPressed(); }

    AdEvents Events;

    const AdCounts& Counts() const { return _counts; }
    // "none", "local" or "failing".
    virtual const char* Name() const = 0;

protected:
    AdMediation();

    virtual void DoValidateIntegration() {}
    virtual void DoInit(const std::string& appKey) = 0;
    virtual void DoLoadBanner() = 0;
    virtual void DoLoadInterstitial() = 0;
    virtual bool InterstitialReadyNow() const = 0;
    virtual void DoShowInterstitial() = 0;
    virtual bool RewardedAvailableNow() const = 0;
    virtual void DoShowRewardedVideo() = 0;
    // Back ends whose ads run in a screen of their own never see the key: false.
    virtual bool DoBackPressed() { return false; }

private:
    AdCounts _counts;
};

// Back end makers, one per back-end file.
std::unique_ptr<AdMediation> MakeNullAdMediation();
std::unique_ptr<AdMediation> MakeLocalAdMediation(const LocalAdNetworkSettings& settings, bool failing);

}  // namespace sdk
