/*
 * Decides when ads are requested and shown, and turns the service's events into analytics reports,
 * sound changes and further requests. Init attaches the lasting handlers, while ShowRewarded adds
 * a pair of its own for each video. Interstitials go round a loop: ShowInterstitial shows a ready
 * one or requests one, and closing or failing leads back to RequestInterstitial, which loads at
 * once or sets a timer. Both kinds of video write _lastInterstitialTime, so either holds the next
 * interstitial back. _alive tells late callbacks that the wrapper has gone.
 */
#include "game/services/ads_wrapper.h"

#include <algorithm>
#include <exception>

#include "engine/audio/audio_module.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/rx/dispatch.h"
#include "game/core/game_data.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/progress.h"
#include "sdk/service_settings.h"

namespace game {
namespace {

// The ad units analytics hears.
const std::string kRewardedUnit = "RV";
const std::string kInterstitialUnit = "Interstitial";
const std::string kBannerUnit = "Banner";

double RealNow() { return engine::Time::RealSinceStartup(); }
// Stands still while the game is paused, unlike RealNow, so times from the two clocks must not be
// compared: the show gap uses real time, the request pacing game time.
double GameNow() { return engine::Time::GameTime(); }

}  // namespace

AdsWrapper::AdsWrapper(std::unique_ptr<sdk::AdMediation> network) : _network(std::move(network)) {}

AdsWrapper::~AdsWrapper() {
    // While the service is still here: its handlers must not outlive the wrapper.
    _delayedRequest.Dispose();
    DropRewardedRequest();
    // Expired before _network is destroyed, so a cleanup that runs while the service goes down no
    // longer reaches into the wrapper.
    _alive.reset();
}

void AdsWrapper::Post(void (AdsWrapper::*work)()) {
    // The raw `this` may dangle by the time the work runs, so the weak token is tested before it
    // is used.
    engine::MainThreadDispatcher::Post([this, alive = std::weak_ptr<int>(_alive), work] {
        if (!alive.expired()) (this->*work)();
    });
}

// A second call would attach the handlers again, and each event would then be reported twice.
void AdsWrapper::Init() {
    _network->ValidateIntegration();
    _network->Init(sdk::ServiceSettings::Current().AdsAppKey);

    // The service and its lists die with the wrapper, so none of these outlives it.
    sdk::AdEvents& on = _network->Events;
    on.RewardedVideoClicked.AddListener([](const sdk::AdPlacement& placement) {
        AnalyticsWrapper::RewardedVideoStartShow(placement.RewardName, placement.PlacementName);
    });
    on.RewardedVideoAvailabilityChanged.AddListener([](bool available) {
        if (available) AnalyticsWrapper::RewardedVideoLoaded(kRewardedUnit);
    });
    on.RewardedVideoClosed.AddListener([this] { Post(&AdsWrapper::SetVolumeFromSettings); });
    on.RewardedVideoStarted.AddListener([this] { Post(&AdsWrapper::Mute); });
    on.BannerLoaded.AddListener([] { engine::Log::Info("Banner loaded"); });
    on.BannerLoadFailed.AddListener([this](const sdk::AdError& error) {
        engine::Log::Info("Ad failed. Reason:{}", error.Text());
        AnalyticsWrapper::BannerFailed(kBannerUnit, error.Text());
        ShowBanner();
    });
    on.BannerClicked.AddListener([this] {
        AnalyticsWrapper::BannerClicked(kBannerUnit);
        ShowBanner();
    });
    // Serves failed loads and failed shows alike. The pacing in RequestInterstitial keeps repeated
    // failures from turning into a tight loop of loads.
    auto interstitialFailed = [this](const sdk::AdError& error) {
        AnalyticsWrapper::InterstitialFailed(kInterstitialUnit, error.Text());
        RequestInterstitial();
    };
    on.InterstitialLoadFailed.AddListener(interstitialFailed);
    on.InterstitialShown.AddListener([this] { Post(&AdsWrapper::Mute); });
    on.InterstitialShowFailed.AddListener(interstitialFailed);
    on.InterstitialClosed.AddListener([this] { Post(&AdsWrapper::AfterInterstitialClosed); });
}

bool AdsWrapper::HasRewarded() const { return _network->IsRewardedVideoAvailable(); }

engine::OneShot<bool> AdsWrapper::ShowRewarded(const std::string& placementId) {
    // Answered without touching the service's events or the interstitial gap: a video that never
    // starts holds no interstitial back.
    if (!HasRewarded()) {
        engine::Log::Info("No rewarded video");
        AnalyticsWrapper::RewardedVideoFailed(kRewardedUnit, placementId, "Rewarded video is not ready");
        return engine::OneShot<bool>::Just(false);
    }
    return engine::OneShot<bool>::Create([this, alive = std::weak_ptr<int>(_alive),
                                          placementId](const engine::Emitter<bool>& result) {
        if (alive.expired()) return;
        // A request whose video was closed early is answered by nothing: it goes now, before this
        // video can answer it.
        DropRewardedRequest();
        sdk::AdEvents& on = _network->Events;
        const uint64_t rewarded =
            on.RewardedVideoRewarded.AddListener([placementId, result](const sdk::AdPlacement& p) {
                AnalyticsWrapper::RewardedVideoReceiveAward(kRewardedUnit, placementId);
                result.Value(true);
                engine::Log::Info("Receive award: {}", p.PlacementName);
            });
        const uint64_t failed = on.RewardedVideoShowFailed.AddListener([placementId, result](const sdk::AdError& e) {
            engine::Log::Info("Rewarded failed: {} Reason: {}", e.Code, e.Text());
            AnalyticsWrapper::RewardedVideoFailed(kRewardedUnit, placementId, e.Text());
            result.Value(false);
        });
        // Recorded before the video starts, so that an answer arriving inside ShowRewardedVideo
        // still finds its pair to detach.
        _rewardedRequest = RewardedRequest{rewarded, failed};
        // Answered, disposed of or dropped: the pair goes off the service.
        result.SetCleanup([this, alive, rewarded, failed] {
            if (!alive.expired()) DetachRewarded(rewarded, failed);
        });

        engine::Log::Info("Start rewarded video");
        // The gap counts from the start of the video: one started at 100 s holds interstitials
        // back until 130 s.
        _lastInterstitialTime = RealNow();
        AnalyticsWrapper::RewardedVideoStartShow(kRewardedUnit, placementId);
        _network->ShowRewardedVideo();
    });
}

// Sends no answer to the screen that asked; it only takes the waiting pair off the service.
void AdsWrapper::DropRewardedRequest() {
    if (_rewardedRequest) DetachRewarded(_rewardedRequest->Rewarded, _rewardedRequest->Failed);
}

// The id check protects a newer request from an older one's late cleanup: with 9 on record, a call
// carrying 5 returns at once. The ids come by value, so they outlast the reset below.
void AdsWrapper::DetachRewarded(uint64_t rewarded, uint64_t failed) {
    // Removing a handler frees its result, whose cleanup comes back here: only the first call acts.
    if (!_rewardedRequest || _rewardedRequest->Rewarded != rewarded) return;
    // Cleared before the handlers are removed, so that the nested call from the cleanup finds
    // nothing left to do.
    _rewardedRequest.reset();
    _network->Events.RewardedVideoRewarded.RemoveListener(rewarded);
    _network->Events.RewardedVideoShowFailed.RemoveListener(failed);
}

void AdsWrapper::ShowInterstitial() {
    const GameData* gameData = engine::Services::Get<GameData>();
    // Outside a level there is no level index, and so no interstitial.
    if (!gameData || gameData->Level < FirstInterstitialLevel) return;
    // With the last one at 100 s, 129.9 returns and 130 passes. Neither this return nor the level
    // check above requests or reports anything.
    if (RealNow() < _lastInterstitialTime + InterstitialGap) return;
    if (_network->IsInterstitialReady()) {
        _network->ShowInterstitial();
        _lastInterstitialTime = RealNow();
    } else {
        RequestInterstitial();
        AnalyticsWrapper::InterstitialFailed(kInterstitialUnit, "Not Ready");
    }
}

// With the last load at 50 s, a call at 54 s finds 4 s elapsed and sets a timer for the remaining
// 6. The comparison is strict, so exactly 10 s still goes through the timer.
void AdsWrapper::RequestInterstitial() {
    if (_network->IsInterstitialReady()) return;
    const double elapsed = GameNow() - _lastInterstitialRequestTime;
    if (elapsed > _interstitialRequestDelay) {
        // The waiting timer will make this request itself; loading here as well would ask twice.
        if (_hasDelayedInterstitialRequest) return;
        // Stamped before the load, so a failure reported from inside LoadInterstitial sees no time
        // elapsed and is postponed instead of loading again recursively.
        _lastInterstitialRequestTime = GameNow();
        AnalyticsWrapper::InterstitialRequest(kInterstitialUnit);
        _network->LoadInterstitial();
        return;
    }
    if (_hasDelayedInterstitialRequest) return;
    _hasDelayedInterstitialRequest = true;
    // Game time: a paused game holds the postponed request back. The wrapper disposes of the timer
    // when it goes, so `this` is alive whenever the timer ends.
    _delayedRequest =
        engine::Timer::Once(_interstitialRequestDelay - elapsed)
            .Subscribe(
                [this](engine::Unit) {
                    // Cleared before the call below, which would otherwise take this timer for one
                    // still waiting and return without loading.
                    _hasDelayedInterstitialRequest = false;
                    try {
                        RequestInterstitial();
                    } catch (const std::exception& e) {
                        engine::Log::Error("ads: exception in the postponed interstitial request: {}", e.what());
                    }
                },
                [this](const std::string& error) {
                    engine::Log::Error("ads: exception in the postponed interstitial request: {}", error);
                    // Left set, the flag would make every later request return early, and no
                    // interstitial would be loaded again.
                    _hasDelayedInterstitialRequest = false;
                });
}

void AdsWrapper::ShowBanner() { _network->LoadBanner(); }

void AdsWrapper::Mute() { engine::AudioListener::SetVolume(0); }

// Reads the setting when it runs instead of restoring a remembered volume, so a change made during
// the ad counts.
void AdsWrapper::SetVolumeFromSettings() { engine::AudioListener::SetVolume(Progress::MusicOn() ? 1.0f : 0.0f); }

void AdsWrapper::AfterInterstitialClosed() {
    // Reported when it closes, not when it opened.
    AnalyticsWrapper::ShowInterstitial(kInterstitialUnit);
    SetVolumeFromSettings();
    // Asks early so the next one can load during play. Nothing happens if one is ready already,
    // and a call within 10 s of game time of the last load is postponed.
    RequestInterstitial();
}

// InterstitialAllowedIn covers the time gap alone, not the level rule or readiness: with the last
// at 100 s it gives 18 at 112 s, and stays at 0 from 130 s on.
nlohmann::json AdsWrapper::PacingState() const {
    return {{"LastInterstitialTime", _lastInterstitialTime},
            {"LastInterstitialRequestTime", _lastInterstitialRequestTime},
            {"InterstitialRequestDelay", _interstitialRequestDelay},
            {"HasDelayedInterstitialRequest", _hasDelayedInterstitialRequest},
            {"InterstitialAllowedIn", std::max(0.0, _lastInterstitialTime + InterstitialGap - RealNow())},
            {"WaitingRewardedRequest", _rewardedRequest.has_value()}};
}

}  // namespace game
