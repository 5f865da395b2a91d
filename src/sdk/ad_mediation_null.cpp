// Null back end of the ad-mediation service: no ad ever loads, so nothing is ever ready or shown and
// no event is ever raised. The game stays fully playable: every rewarded request is refused at once.
#include "engine/core/log.h"
#include "sdk/ad_mediation.h"

namespace sdk {
namespace {

class NullAdMediation final : public AdMediation {
public:
    const char* Name() const override { return "none"; }

private:
    void DoInit(const std::string& /*appKey*/) override {
        engine::Log::Info("ads: no ad network; no ad is ever shown");
    }
    void DoLoadBanner() override {}
    void DoLoadInterstitial() override {}
    bool InterstitialReadyNow() const override { return false; }
    void DoShowInterstitial() override {}
    bool RewardedAvailableNow() const override { return false; }
    void DoShowRewardedVideo() override {}
};

}  // namespace

std::unique_ptr<AdMediation> MakeNullAdMediation() { return std::make_unique<NullAdMediation>(); }

}  // namespace sdk
