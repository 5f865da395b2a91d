#pragma once
// The ad-mediation service: banners, interstitials and rewarded videos. The game never calls it
// directly: AdsWrapper (game/services) is the one object between it and the game, and holds the
// game's rules of when to ask.
//
// Back ends, one file each, chosen by the build: ad_mediation_null.cpp (every desktop build and every
// test; no ad is ever shown and every request is answered at once).
#include <memory>
#include <string>

#include "engine/rx/one_shot.h"

namespace sdk {

class AdMediation {
public:
    virtual ~AdMediation() = default;

    // The build's back end, a fresh instance for the one AdsWrapper of the process.
    static std::unique_ptr<AdMediation> Create();

    // Starts the service with the application key (a secret: kept, never logged).
    virtual void Init(const std::string& appKey) = 0;
    virtual void LoadInterstitial() = 0;
    // Returns at once whether or not an ad is shown.
    virtual void ShowInterstitial() = 0;
    // A banner of the standard size at the bottom of the screen.
    virtual void ShowBanner() = 0;
    // Whether a rewarded video can be shown now.
    virtual bool HasRewarded() const = 0;
    // Shows a rewarded video: true once the player earned the reward, false when no video could be
    // shown, nothing when the video was closed early.
    virtual engine::OneShot<bool> ShowRewarded() = 0;
};

}  // namespace sdk
