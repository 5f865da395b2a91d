// Local back end of the ad-mediation service: a simulated network on the desktop that behaves like a
// real one, so every ad flow of the game can be played and tested without a phone.
//
// - Loads answer LocalAds.LoadSeconds of real time after they were asked for: an ad at
//   LocalAds.FillRate, "no fill" otherwise. A rewarded video loads by itself after Init and after
//   each one closes; one that found none tries again after RewardedRetrySeconds.
// - Interstitials and rewarded videos show as a full-screen house-ad card over the game; the banner as
//   a strip at the bottom (house_ad_overlay.h), clicked, closed and watched like any control, also by
//   scripted input. An interstitial can be closed once its countdown has run; a rewarded video
//   rewards when its countdown ends and can be closed at any time (earlier: no reward). The back
//   key while a card shows is the card's: it closes the card when the close control shows, and
//   never reaches the game under it.
// - The failing mode answers every banner and interstitial load with LoadFailure and fails every
//   rewarded video it is asked to show with ShowFailure (its videos do load), so every failure path of
//   the game can be played.
// - Dice come from a generator of its own (engine::Random::StreamSeed), so a run under --seed is
//   repeatable and the game's own random sequence is not touched; headless runs advance real time by
//   the fixed frame time, so they repeat too.
//
// Events arrive on the main thread, as from a real service's message receiver: the overlay's Update
// and its buttons. The start of a show (opened, started, show failed) is raised at the network's next
// frame, never inside the call that asked for the show.
#include <random>

#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "sdk/ad_mediation.h"
#include "sdk/house_ad_overlay.h"

namespace sdk {
namespace {

// Tells this network's dice apart from any other generator seeded from the same --seed.
constexpr uint32_t kDiceStream = 0xad5;

class LocalAdMediation final : public AdMediation {
public:
    LocalAdMediation(const LocalAdNetworkSettings& settings, bool failing)
        : _settings(settings), _failing(failing), _dice(engine::Random::StreamSeed(kDiceStream)) {}

    ~LocalAdMediation() override {
        if (HouseAdOverlay* overlay = _overlay.Get()) {
            overlay->OnFrame = overlay->OnClose = overlay->OnAction = overlay->OnBannerClick = nullptr;
            engine::Destroy(overlay->GetSceneObject());
        }
    }

    const char* Name() const override { return _failing ? "failing" : "local"; }

private:
    enum class Load { Idle, Loading, Ready };
    struct Format {
        Load State = Load::Idle;
        double DueAt = 0;  // real seconds: when a load answers
    };
    enum class Showing { Nothing, Interstitial, Rewarded };

    static double Now() { return engine::Time::RealSinceStartup(); }

    void DoValidateIntegration() override {
        engine::Log::Info("ads: local house-ad network{}: integration checked", _failing ? " (failing)" : "");
    }

    void DoInit(const std::string& /*appKey*/) override {
        const engine::Template* overlayTemplate = _settings.Overlay;
        if (!overlayTemplate || !overlayTemplate->Root) {
            engine::Log::Error("ads: the local ad network has no overlay template (LocalAds.Overlay); it shows no ads");
            return;
        }
        engine::SceneObject& copy = engine::Instantiate(*overlayTemplate->Root);
        HouseAdOverlay* overlay = copy.GetComponent<HouseAdOverlay>();
        if (!overlay) {
            engine::Log::Error("ads: the overlay template \"{}\" has no HouseAdOverlay; the local network shows no ads",
                               copy.Name);
            engine::Destroy(copy);
            return;
        }
        // Ads show over every level, so the overlay survives every scene load.
        engine::DontDestroyOnLoad(copy);
        overlay->OnFrame = [this] { Frame(); };
        overlay->OnClose = [this] { Close(); };
        overlay->OnAction = [this] { ActionClicked(); };
        overlay->OnBannerClick = [this] { Events.BannerClicked.Invoke(); };
        _overlay = overlay;
        StartLoad(_rewarded, _settings.LoadSeconds);
    }

    void DoLoadBanner() override {
        // The banner's place is kept from the first request on, as a phone's banner view is laid out
        // before its ad arrives: the screens never move when it comes.
        if (HouseAdOverlay* overlay = _overlay.Get()) overlay->ReserveBanner();
        if (_banner.State != Load::Loading) StartLoad(_banner, _settings.LoadSeconds);
    }
    void DoLoadInterstitial() override {
        if (_interstitial.State == Load::Idle) StartLoad(_interstitial, _settings.LoadSeconds);
    }
    bool InterstitialReadyNow() const override { return _interstitial.State == Load::Ready; }
    bool RewardedAvailableNow() const override { return _rewarded.State == Load::Ready; }

    void DoShowInterstitial() override {
        if (_interstitial.State != Load::Ready || _showing != Showing::Nothing || !_overlay) {
            _showFailure = AdError{_settings.ShowFailure.Code, "No interstitial is ready"};
            _showFailureOf = Showing::Interstitial;
            return;
        }
        _interstitial.State = Load::Idle;
        Begin(Showing::Interstitial);
    }

    void DoShowRewardedVideo() override {
        if (_rewarded.State != Load::Ready || _showing != Showing::Nothing || !_overlay) {
            _showFailure = AdError{_settings.ShowFailure.Code, "No rewarded video is ready"};
            _showFailureOf = Showing::Rewarded;
            return;
        }
        if (_failing) {
            // The video stays loaded: it is the showing that fails, every time.
            _showFailure = AdError{_settings.ShowFailure.Code, _settings.ShowFailure.Description};
            _showFailureOf = Showing::Rewarded;
            return;
        }
        _rewarded.State = Load::Idle;
        _rewardGiven = false;
        Begin(Showing::Rewarded);
    }

    // The card takes the key whatever it shows; once its close control is there, the key closes it
    // as the control would (a rewarded video closed before its time gives nothing).
    bool DoBackPressed() override {
        if (_showing == Showing::Nothing) return false;
        if (Closable()) Close();
        return true;
    }

    bool Closable() const {
        return _showing == Showing::Rewarded || Now() >= _showStartedAt + _settings.InterstitialSeconds;
    }

    void StartLoad(Format& format, double seconds) {
        format.State = Load::Loading;
        format.DueAt = Now() + seconds;
    }

    bool Fills() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(_dice) < _settings.FillRate; }

    AdError Failure(const AdFailure& f) const { return AdError{f.Code, f.Description}; }

    void Begin(Showing what) {
        _showing = what;
        _showStartedAt = Now();
        _announceStart = true;
        _overlay->ShowCard(what == Showing::Rewarded ? HouseAdCard::Rewarded : HouseAdCard::Interstitial);
        UpdateCard();
    }

    // One frame of the network: what was started last frame is announced, loads that are due
    // answer, and the card's countdown runs.
    void Frame() {
        if (_announceStart) {
            _announceStart = false;
            if (_showing == Showing::Interstitial) {
                Events.InterstitialShown.Invoke();
            } else if (_showing == Showing::Rewarded) {
                Events.RewardedVideoStarted.Invoke();
                Events.RewardedVideoAvailabilityChanged.Invoke(false);
            }
        }
        if (_showFailureOf != Showing::Nothing) {
            const Showing of = _showFailureOf;
            _showFailureOf = Showing::Nothing;
            if (of == Showing::Interstitial)
                Events.InterstitialShowFailed.Invoke(_showFailure);
            else
                Events.RewardedVideoShowFailed.Invoke(_showFailure);
        }
        const double now = Now();
        if (_banner.State == Load::Loading && now >= _banner.DueAt) AnswerBanner();
        if (_interstitial.State == Load::Loading && now >= _interstitial.DueAt) AnswerInterstitial();
        if (_rewarded.State == Load::Loading && now >= _rewarded.DueAt) AnswerRewarded();
        if (_showing != Showing::Nothing) UpdateCard();
    }

    void AnswerBanner() {
        _banner.State = Load::Idle;
        if (_failing) return Events.BannerLoadFailed.Invoke(Failure(_settings.LoadFailure));
        if (!Fills()) return Events.BannerLoadFailed.Invoke(Failure(_settings.NoFill));
        _overlay->ShowBanner();
        Events.BannerLoaded.Invoke();
    }

    void AnswerInterstitial() {
        if (_failing) {
            _interstitial.State = Load::Idle;
            return Events.InterstitialLoadFailed.Invoke(Failure(_settings.LoadFailure));
        }
        if (!Fills()) {
            _interstitial.State = Load::Idle;
            return Events.InterstitialLoadFailed.Invoke(Failure(_settings.NoFill));
        }
        _interstitial.State = Load::Ready;
        Events.InterstitialReady.Invoke();
    }

    void AnswerRewarded() {
        if (!Fills()) return StartLoad(_rewarded, _settings.RewardedRetrySeconds + _settings.LoadSeconds);
        _rewarded.State = Load::Ready;
        Events.RewardedVideoAvailabilityChanged.Invoke(true);
    }

    void UpdateCard() {
        const bool rewarded = _showing == Showing::Rewarded;
        const double total = rewarded ? _settings.RewardedSeconds : _settings.InterstitialSeconds;
        const double left = _showStartedAt + total - Now();
        if (rewarded && left <= 0) {
            if (_rewardGiven) return;
            _rewardGiven = true;
            _overlay->ShowRewardEarned();
            Events.RewardedVideoRewarded.Invoke(
                AdPlacement{_settings.RewardName, _settings.RewardAmount, _settings.PlacementName});
            return;
        }
        // A rewarded video may be closed at any time, for nothing before its time has run.
        _overlay->SetCountdown(left, total, Closable());
    }

    void Close() {
        const Showing closed = _showing;
        if (closed == Showing::Nothing) return;
        _showing = Showing::Nothing;
        _announceStart = false;
        if (HouseAdOverlay* overlay = _overlay.Get()) overlay->HideCard();
        if (closed == Showing::Interstitial) {
            Events.InterstitialClosed.Invoke();
        } else {
            StartLoad(_rewarded, _settings.LoadSeconds);
            Events.RewardedVideoClosed.Invoke();
        }
    }

    void ActionClicked() {
        if (_showing == Showing::Rewarded)
            Events.RewardedVideoClicked.Invoke(
                AdPlacement{_settings.RewardName, _settings.RewardAmount, _settings.PlacementName});
    }

    LocalAdNetworkSettings _settings;
    bool _failing;
    std::mt19937 _dice;
    engine::Ref<HouseAdOverlay> _overlay;
    Format _banner, _interstitial, _rewarded;
    Showing _showing = Showing::Nothing;
    double _showStartedAt = 0;
    bool _announceStart = false;
    bool _rewardGiven = false;
    Showing _showFailureOf = Showing::Nothing;  // a show that failed, raised at the next frame
    AdError _showFailure;
};

}  // namespace

std::unique_ptr<AdMediation> MakeLocalAdMediation(const LocalAdNetworkSettings& settings, bool failing) {
    return std::make_unique<LocalAdMediation>(settings, failing);
}

}  // namespace sdk
