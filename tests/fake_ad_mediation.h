#pragma once
// A scriptable ad-mediation service for tests: the test says what is ready and raises the service's
// events itself, and reads what the game asked for (the counts every back end keeps, and the order of
// the calls in Calls).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ad_mediation.h"

namespace testing_ads {

class FakeAdMediation final : public sdk::AdMediation {
public:
    bool InterstitialReady = false;
    bool RewardedAvailable = false;
    // When set, a rewarded show answers inside the call: rewarded (true) or failed to show (false).
    // Unset, the player is watching until the test raises an event.
    std::optional<bool> AnswerShows;
    // A full-screen ad over the game, which takes the back key.
    bool FullScreen = false;
    std::string AppKey;
    // "validate", "init", "banner", "load", "show interstitial", "show rewarded", "back", in call
    // order.
    std::vector<std::string> Calls;

    const char* Name() const override { return "fake"; }

    // The placement record the fake gives its rewarded and clicked events.
    static sdk::AdPlacement Placement() { return {"Coins", 5, "DefaultRewardedVideo"}; }

private:
    void DoValidateIntegration() override { Calls.push_back("validate"); }
    void DoInit(const std::string& appKey) override {
        AppKey = appKey;
        Calls.push_back("init");
    }
    void DoLoadBanner() override { Calls.push_back("banner"); }
    void DoLoadInterstitial() override { Calls.push_back("load"); }
    bool InterstitialReadyNow() const override { return InterstitialReady; }
    void DoShowInterstitial() override { Calls.push_back("show interstitial"); }
    bool RewardedAvailableNow() const override { return RewardedAvailable; }
    void DoShowRewardedVideo() override {
        Calls.push_back("show rewarded");
        if (!AnswerShows) return;
        if (*AnswerShows)
            Events.RewardedVideoRewarded.Invoke(Placement());
        else
            Events.RewardedVideoShowFailed.Invoke(sdk::AdError{524, "Show failed"});
    }
    bool DoBackPressed() override {
        Calls.push_back("back");
        return FullScreen;
    }
};

// A fake for an AdsWrapper to own, and a pointer to script it by.
inline std::unique_ptr<FakeAdMediation> MakeFake(FakeAdMediation*& handle) {
    auto fake = std::make_unique<FakeAdMediation>();
    handle = fake.get();
    return fake;
}

}  // namespace testing_ads
