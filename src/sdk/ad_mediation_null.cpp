// Null back end of the ad-mediation service: no ad is ever shown, and a rewarded request is refused
// inside the subscribe call.
#include "engine/core/log.h"
#include "sdk/ad_mediation.h"

namespace sdk {
namespace {

class NullAdMediation final : public AdMediation {
public:
    void Init(const std::string& /*appKey*/) override {
        engine::Log::Info("ads: null ad-mediation back end initialised; no ads are shown");
    }
    void LoadInterstitial() override {}
    void ShowInterstitial() override {}
    void ShowBanner() override {}
    bool HasRewarded() const override { return false; }
    engine::OneShot<bool> ShowRewarded() override {
        engine::Log::Info("No rewarded video");
        return engine::OneShot<bool>::Just(false);
    }
};

}  // namespace

std::unique_ptr<AdMediation> AdMediation::Create() { return std::make_unique<NullAdMediation>(); }

}  // namespace sdk
