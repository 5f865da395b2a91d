#pragma once
// HouseAdOverlay: what the local ad network (ad_mediation_local.cpp) draws over the game, from a
// designer template (LocalAds.Overlay in the settings): a full-screen card for interstitials and
// rewarded videos, and a strip along the bottom of the screen for the banner. The ads are the
// studio's own ("house ads"), one of Creatives each time, in turn.
//
// The overlay is presentation only: the network decides what shows and when, and hears the player
// through the hooks. Its canvas draws over every other one and owns the screen edge the banner
// reserves: from the moment a banner is first asked for, every other canvas keeps the banner's height
// free at the bottom of the screen (engine::Canvas::ReservedInsets), so the screens lay out above it,
// and a banner that loads a second later fills a place already kept for it: nothing the player is
// about to tap moves under the finger.
#include <functional>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"

namespace sdk {

// One house ad: what it promotes, in the card's and the banner's words.
struct HouseAdCreative {
    std::string Title;
    std::string Tagline;
    std::string Action = "PLAY NOW";
    engine::Sprite Sprite;                     // what the card shows big and the banner small
    glm::vec4 Colour{1.0f, 0.6f, 0.2f, 1.0f};  // the card's header and the banner's accent

    void Reflect(engine::Reflector& r);
};

enum class HouseAdCard { Interstitial, Rewarded };

class HouseAdOverlay final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(HouseAdOverlay)

    // The full-screen card.
    engine::Ref<engine::SceneObject> Card;
    engine::Ref<engine::Text> CardBadge;      // InterstitialBadge or RewardedBadge
    engine::Ref<engine::UiImage> CardHeader;  // tinted with the ad's colour
    engine::Ref<engine::UiImage> CardPicture;
    engine::Ref<engine::Text> CardTitle;
    engine::Ref<engine::Text> CardTagline;
    engine::Ref<engine::Button> CardAction;  // the ad's own button: a click on the ad
    engine::Ref<engine::Text> CardActionLabel;
    engine::Ref<engine::Text> Countdown;
    engine::Ref<engine::RectLayout> CountdownFill;  // grows from the left edge as the time runs
    engine::Ref<engine::Button> CloseButton;
    // The banner strip.
    engine::Ref<engine::SceneObject> Banner;
    engine::Ref<engine::Button> BannerButton;  // the whole strip: a click on the banner
    engine::Ref<engine::UiImage> BannerAccent;
    engine::Ref<engine::UiImage> BannerPicture;
    engine::Ref<engine::Text> BannerTitle;
    engine::Ref<engine::Text> BannerTagline;
    engine::Ref<engine::Text> BannerActionLabel;
    float BannerHeight = 150;  // canvas units kept free at the bottom for the strip

    // Texts of the card; "{0}" becomes the whole seconds left.
    std::string InterstitialBadge = "AD";
    std::string RewardedBadge = "REWARDED AD";
    std::string InterstitialCountdown = "Close in {0}";
    std::string RewardedCountdown = "Reward in {0}";
    std::string RewardEarned = "Reward earned!";
    std::vector<HouseAdCreative> Creatives;

    // Set by the network: every frame, the close control, the card's own button, the banner.
    std::function<void()> OnFrame;
    std::function<void()> OnClose;
    std::function<void()> OnAction;
    std::function<void()> OnBannerClick;

    void Reflect(engine::Reflector& r) override;
    // Tells the labels every creative's texts, so the canvas warms them with its own: the card and
    // the strip first show in the middle of play, and then draw no new glyph and grow no buffer.
    void Awake() override;
    // Wires the buttons to the hooks.
    void Start() override;
    // Runs OnFrame, then keeps the banner's reservation in step with the screen.
    void Update() override;
    void OnDisable() override;

    // The card for the next creative, with its countdown full and its close control hidden.
    void ShowCard(HouseAdCard kind);
    // The countdown at `secondsLeft` of `total`; the close control shows once `closable`.
    void SetCountdown(double secondsLeft, double total, bool closable);
    // The rewarded card once its time has run: the countdown says so and the card may be closed.
    void ShowRewardEarned();
    void HideCard();
    bool CardShown() const;

    // Keeps the strip's place free from now on, before any banner has come (the network asks as it
    // starts loading one). The place stays kept between banners and through failed loads, which are
    // tried again at once; only HideBanner gives it back.
    void ReserveBanner();
    bool BannerReserved() const { return _bannerReserved; }
    // The strip for the next creative (in its kept place).
    void ShowBanner();
    // Takes the strip down and gives its place back.
    void HideBanner();
    bool BannerShown() const;

private:
    const HouseAdCreative* NextCreative(size_t& turn);
    // Writes the reservation in screen pixels, at the scale the overlay's canvas has on this screen.
    void ApplyReservation() const;
    size_t _cardTurn = 0;
    size_t _bannerTurn = 0;
    bool _bannerReserved = false;
    int _shownSeconds = -1;  // the countdown's label is written only when the whole seconds change
    HouseAdCard _kind = HouseAdCard::Interstitial;
};

}  // namespace sdk
