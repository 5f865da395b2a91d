/*
 * Shows ads on a full-screen card and a bottom strip by filling in existing scene objects and
 * switching them on or off. Awake prepares the labels and Start wires the buttons; after that the
 * owner drives the overlay through its Show, Hide and Set calls, and OnFrame lets it do so from
 * inside Update. The strip's height goes into the static engine::Canvas::ReservedInsets.w, which
 * Update rewrites and OnDisable clears. A scene reference may be empty; the part it stands for is
 * then skipped.
 */
#include "sdk/house_ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace sdk {
namespace {

// `pattern` with "{0}" replaced by `seconds` (designer text, so no format parser that could throw).
std::string WithSeconds(const std::string& pattern, int seconds) {
    std::string text = pattern;
    const std::string number = std::to_string(seconds);
    // The search resumes behind the digits just written, so every "{0}" is replaced once: "Close
    // in {0}" with 5 gives "Close in 5".
    for (size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + number.size()))
        text.replace(at, 3, number);
    return text;
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->SetText(text);
}

void SetActive(const engine::Component* c, bool on) {
    if (c) c->GetSceneObject().SetActive(on);
}

}  // namespace

void HouseAdCreative::Reflect(engine::Reflector& r) {
    r("Title", Title);
    r("Tagline", Tagline);
    r("Action", Action);
    r("Sprite", Sprite);
    r("Colour", Colour);
}

void HouseAdOverlay::Reflect(engine::Reflector& r) {
    r("Card", Card);
    r("CardBadge", CardBadge);
    r("CardHeader", CardHeader);
    r("CardPicture", CardPicture);
    r("CardTitle", CardTitle);
    r("CardTagline", CardTagline);
    r("CardAction", CardAction);
    r("CardActionLabel", CardActionLabel);
    r("Countdown", Countdown);
    r("CountdownFill", CountdownFill);
    r("CloseButton", CloseButton);
    r("Banner", Banner);
    r("BannerButton", BannerButton);
    r("BannerAccent", BannerAccent);
    r("BannerPicture", BannerPicture);
    r("BannerTitle", BannerTitle);
    r("BannerTagline", BannerTagline);
    r("BannerActionLabel", BannerActionLabel);
    r("BannerHeight", BannerHeight);
    r("InterstitialBadge", InterstitialBadge);
    r("RewardedBadge", RewardedBadge);
    r("InterstitialCountdown", InterstitialCountdown);
    r("RewardedCountdown", RewardedCountdown);
    r("RewardEarned", RewardEarned);
    r("Creatives", Creatives);
}

void HouseAdOverlay::Awake() {
    const auto shows = [](const engine::Ref<engine::Text>& label, const std::string& text) {
        if (engine::Text* t = label.Get()) t->AlsoShows(text);
    };
    // Longest sprite name of all creatives; with that much room reserved, a later sprite
    // assignment need not grow the string in the middle of play.
    size_t longestPicture = 0;
    for (const HouseAdCreative& ad : Creatives) {
        for (const auto* label : {&CardTitle, &BannerTitle}) shows(*label, ad.Title);
        for (const auto* label : {&CardTagline, &BannerTagline}) shows(*label, ad.Tagline);
        for (const auto* label : {&CardActionLabel, &BannerActionLabel}) shows(*label, ad.Action);
        longestPicture = std::max(longestPicture, ad.Sprite.Picture.size());
    }
    shows(CardBadge, InterstitialBadge);
    shows(CardBadge, RewardedBadge);
    shows(Countdown, RewardEarned);
    // The pictures take each creative's sprite by copy, its name too.
    for (const auto* picture : {&CardPicture, &BannerPicture})
        if (engine::UiImage* image = picture->Get()) image->Sprite.Picture.reserve(longestPicture);
}

void HouseAdOverlay::Start() {
    // The hooks are read when pressed: the network may set or clear them at any time.
    if (engine::Button* close = CloseButton.Get())
        close->OnClick.AddListener(*this, [this] {
            if (OnClose) OnClose();
        });
    if (engine::Button* action = CardAction.Get())
        action->OnClick.AddListener(*this, [this] {
            if (OnAction) OnAction();
        });
    if (engine::Button* banner = BannerButton.Get())
        banner->OnClick.AddListener(*this, [this] {
            if (OnBannerClick) OnBannerClick();
        });
}

void HouseAdOverlay::Update() {
    // The hook runs first, so a banner it shows or hides is already counted in this frame's
    // reservation.
    if (OnFrame) OnFrame();
    // Every frame: the screen may have turned or been resized since the place was kept.
    ApplyReservation();
}

void HouseAdOverlay::ApplyReservation() const {
    // The scale this canvas lays out at on the screen as it is now, not the one of its last layout:
    // the first reservation is made before the first layout that could show it.
    const engine::Canvas* canvas = GetSceneObject().GetComponent<engine::Canvas>();
    // Stays 1 without a canvas, so BannerHeight is then taken as pixels. The screen size is raised
    // to at least 1 by 1 to keep a zero size out of the fit.
    float scale = 1;
    if (canvas) {
        const glm::ivec2 screen = engine::Input::ScreenSize();
        glm::vec2 size;
        engine::Canvas::Fit(glm::vec2(std::max(1, screen.x), std::max(1, screen.y)), canvas->ReferenceResolution, scale,
                            size);
    }
    // The condition groups as (reserved or shown), so a strip shown without ReserveBanner gets its
    // place too. At scale 1.5 the default height of 150 units reserves 225 pixels.
    engine::Canvas::ReservedInsets.w = _bannerReserved || BannerShown() ? BannerHeight * scale : 0.0f;
}

// _bannerReserved is left alone, so an Update after re-enabling reserves the place again.
void HouseAdOverlay::OnDisable() { engine::Canvas::ReservedInsets.w = 0; }

// The turn only counts up and the remainder picks the ad: with 3 creatives, turns 0, 1, 2, 3 give
// ads 0, 1, 2, 0. Card and banner pass separate counters, so neither skips ads because of the
// other. The pointer goes into Creatives and holds only while that vector is unchanged. An empty
// list gives null and leaves the turn as it was.
const HouseAdCreative* HouseAdOverlay::NextCreative(size_t& turn) {
    if (Creatives.empty()) return nullptr;
    const HouseAdCreative* creative = &Creatives[turn % Creatives.size()];
    ++turn;
    return creative;
}

void HouseAdOverlay::ShowCard(HouseAdCard kind) {
    _kind = kind;
    // No real countdown value is negative, so -1 makes the next SetCountdown write the label, even
    // if the last card stopped at the same second.
    _shownSeconds = -1;
    if (const HouseAdCreative* ad = NextCreative(_cardTurn)) {
        SetText(CardTitle, ad->Title);
        SetText(CardTagline, ad->Tagline);
        SetText(CardActionLabel, ad->Action);
        if (engine::UiImage* header = CardHeader.Get()) header->Color = ad->Colour;
        if (engine::UiImage* picture = CardPicture.Get()) picture->Sprite = ad->Sprite;
    }
    // From here on the steps do not depend on a creative: with an empty list the card still opens,
    // with the texts and picture it already had.
    SetText(CardBadge, kind == HouseAdCard::Rewarded ? RewardedBadge : InterstitialBadge);
    SetActive(CloseButton.Get(), false);
    if (engine::RectLayout* fill = CountdownFill.Get()) fill->AnchorMax.x = 0;
    if (engine::SceneObject* card = Card.Get()) card->SetActive(true);
}

void HouseAdOverlay::SetCountdown(double secondsLeft, double total, bool closable) {
    // Rounded up, so 4.2 seconds left reads 5 and 0 appears only once the time has run out.
    const int whole = static_cast<int>(std::ceil(std::max(0.0, secondsLeft)));
    if (whole != _shownSeconds) {
        _shownSeconds = whole;
        SetText(Countdown,
                WithSeconds(_kind == HouseAdCard::Rewarded ? RewardedCountdown : InterstitialCountdown, whole));
    }
    // The bar moves on every call, unlike the label. With 3.75 of 15 seconds left the anchor is
    // 0.75; a total of 0 counts as finished and fills the bar.
    if (engine::RectLayout* fill = CountdownFill.Get())
        fill->AnchorMax.x = total > 0 ? static_cast<float>(std::clamp(1.0 - secondsLeft / total, 0.0, 1.0)) : 1.0f;
    // Only ever shows the button: a later call with closable false does not hide it again,
    // ShowCard does. The ActiveSelf test avoids activating it anew each frame.
    if (closable && CloseButton && !CloseButton->GetSceneObject().ActiveSelf()) SetActive(CloseButton.Get(), true);
}

void HouseAdOverlay::ShowRewardEarned() {
    SetText(Countdown, RewardEarned);
    // The label no longer holds a number, so the next SetCountdown has to write it whatever its
    // value.
    _shownSeconds = -1;
    if (engine::RectLayout* fill = CountdownFill.Get()) fill->AnchorMax.x = 1;
    SetActive(CloseButton.Get(), true);
}

void HouseAdOverlay::HideCard() {
    if (engine::SceneObject* card = Card.Get()) card->SetActive(false);
}

bool HouseAdOverlay::CardShown() const { return Card && Card->ActiveSelf(); }

void HouseAdOverlay::ReserveBanner() {
    _bannerReserved = true;
    // At once, not at the next Update: a screen shown later in this frame lays out around it.
    ApplyReservation();
}

void HouseAdOverlay::ShowBanner() {
    if (const HouseAdCreative* ad = NextCreative(_bannerTurn)) {
        SetText(BannerTitle, ad->Title);
        SetText(BannerTagline, ad->Tagline);
        SetText(BannerActionLabel, ad->Action);
        if (engine::UiImage* accent = BannerAccent.Get()) accent->Color = ad->Colour;
        if (engine::UiImage* picture = BannerPicture.Get()) picture->Sprite = ad->Sprite;
    }
    if (engine::SceneObject* banner = Banner.Get()) banner->SetActive(true);
}

// The strip goes off and the flag is cleared before ApplyReservation, which tests both; with
// either still set, the height would stay reserved.
void HouseAdOverlay::HideBanner() {
    if (engine::SceneObject* banner = Banner.Get()) banner->SetActive(false);
    _bannerReserved = false;
    ApplyReservation();
}

bool HouseAdOverlay::BannerShown() const { return Banner && Banner->ActiveSelf(); }

}  // namespace sdk
