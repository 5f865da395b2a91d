#include "game/services/ads_wrapper.h"

#include "sdk/service_settings.h"

namespace game {

AdsWrapper::AdsWrapper(std::unique_ptr<sdk::AdMediation> mediation) : _mediation(std::move(mediation)) {}

void AdsWrapper::Init() {
    ++_initCount;
    _mediation->Init(sdk::ServiceSettings::Current().AdsAppKey);
}

void AdsWrapper::ShowInterstitial() {
    ++_interstitialShows;
    _mediation->ShowInterstitial();
}

void AdsWrapper::RequestInterstitial() {
    ++_interstitialRequests;
    _mediation->LoadInterstitial();
}

void AdsWrapper::ShowBanner() {
    ++_bannerShows;
    _mediation->ShowBanner();
}

bool AdsWrapper::HasRewarded() const { return _mediation->HasRewarded(); }

engine::OneShot<bool> AdsWrapper::ShowRewarded(const std::string& /*placementId*/) {
    return _mediation->ShowRewarded();
}

nlohmann::json AdsWrapper::ToJson() const {
    return {{"InitCount", _initCount},
            {"InterstitialShowRequests", _interstitialShows},
            {"InterstitialLoadRequests", _interstitialRequests},
            {"BannerShowRequests", _bannerShows}};
}

}  // namespace game
