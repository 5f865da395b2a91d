#include "game/services/ads_wrapper.h"

#include "engine/core/log.h"

namespace game {

void AdsWrapper::Init() {
    ++_initCount;
    engine::Log::Info("ads: stand-in wrapper initialised; no ads are shown");
}

void AdsWrapper::ShowInterstitial() { ++_interstitialShows; }
void AdsWrapper::RequestInterstitial() { ++_interstitialRequests; }
void AdsWrapper::ShowBanner() { ++_bannerShows; }

engine::OneShot<bool> AdsWrapper::ShowRewarded(const std::string& /*placementId*/) {
    engine::Log::Info("No rewarded video");
    return engine::OneShot<bool>::Just(false);
}

nlohmann::json AdsWrapper::ToJson() const {
    return {{"InitCount", _initCount},
            {"InterstitialShowRequests", _interstitialShows},
            {"InterstitialLoadRequests", _interstitialRequests},
            {"BannerShowRequests", _bannerShows}};
}

}  // namespace game
