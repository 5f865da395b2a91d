/*
 * Chooses an ad back end and keeps count of the traffic with it. The public calls count a request
 * and pass it to the back end's Do method, while listeners added in the base constructor count the
 * answers from Events.
 */
#include "sdk/ad_mediation.h"

#include <fmt/format.h>

namespace sdk {

std::string AdError::Text() const { return fmt::format("{} : {}", Code, Description); }

std::unique_ptr<AdMediation> AdMediation::Create(AdNetworkKind kind, const LocalAdNetworkSettings& settings) {
    switch (kind) {
        case AdNetworkKind::Local:
            return MakeLocalAdMediation(settings, false);
        case AdNetworkKind::Failing:
            return MakeLocalAdMediation(settings, true);
        case AdNetworkKind::None:
            break;
    }
    // None ends here, as would a value outside the enum, so the caller gets a back end object in
    // every case.
    return MakeNullAdMediation();
}

AdMediation::AdMediation() {
    // The answers are counted by listening, first in every list, so no back end can forget one.
    Events.BannerLoaded.AddListener([this] { ++_counts.BannersLoaded; });
    // Capturing `this` holds because Events is a member and the class cannot be copied.
    Events.InterstitialShown.AddListener([this] { ++_counts.InterstitialsShown; });
    Events.RewardedVideoStarted.AddListener([this] { ++_counts.RewardedStarted; });
    Events.RewardedVideoRewarded.AddListener([this](const AdPlacement&) { ++_counts.RewardsGranted; });
    for (engine::UiEvent<const AdError&>* failed : {&Events.BannerLoadFailed, &Events.InterstitialLoadFailed,
                                                    &Events.InterstitialShowFailed, &Events.RewardedVideoShowFailed})
        failed->AddListener([this](const AdError&) { ++_counts.Failures; });
}

void AdMediation::ValidateIntegration() { DoValidateIntegration(); }

void AdMediation::Init(const std::string& appKey) {
    // Counted before the back end runs, so the number of requests is already right if it answers
    // within the call.
    ++_counts.Inits;
    DoInit(appKey);
}

void AdMediation::LoadBanner() {
    ++_counts.BannerLoads;
    DoLoadBanner();
}

void AdMediation::LoadInterstitial() {
    ++_counts.InterstitialLoads;
    DoLoadInterstitial();
}

void AdMediation::ShowInterstitial() {
    ++_counts.InterstitialShows;
    DoShowInterstitial();
}

void AdMediation::ShowRewardedVideo() {
    ++_counts.RewardedShows;
    DoShowRewardedVideo();
}

}  // namespace sdk
