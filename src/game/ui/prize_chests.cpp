/*
 * Runs a screen of prize chests from click to payout. A chest raises Clicked from its free button
 * or from a granted rewarded video; the screen's listener adds a random draw, counts the chest and
 * asks ChestPrizes which award belongs to that count. The chest's SetAward then pays the award
 * into Progress, shows it and marks the chest Opened, which the screen reads afterwards to decide
 * which chests now cost a video. Show(true) has to run before each round, since it clears the
 * count, the prize marks and the leaving flag that the other steps rely on.
 */
#include "game/ui/prize_chests.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/services/ads_wrapper.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "sdk/haptic.h"

namespace game {
namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}
template <class C>
void SetShown(const engine::Ref<C>& control, bool shown) {
    if (control) control->GetSceneObject().SetActive(shown);
}

// The picture of item `index` of a list, wrapped into it as the chests count items.
template <class List, class PictureOf>
engine::Sprite ItemPicture(const List& list, int index, PictureOf pictureOf) {
    // An empty list would make the modulo below divide by zero, so it gives an empty sprite
    // instead.
    if (list.empty()) return {};
    // Signed on purpose: with an unsigned size a negative index would be converted before the
    // modulo. With 4 items, index 5 gives 1 and index -1 gives (-1 + 4) % 4 = 3.
    const long long n = static_cast<long long>(list.size());
    return engine::Sprite::Of(pictureOf(list[static_cast<size_t>(((index % n) + n) % n)]));
}

}  // namespace

// ---- ChestPrizes ----

void ChestPrizes::Reset() {
    BestTaken = false;
    SmallTaken = false;
}

// Medium needs no mark of its own: the 2nd chest gives it only after Small went first, and the 3rd
// only when Best and Small are both gone. Three openings after a Reset therefore pay each prize
// exactly once. For example, r = 0.2 gives Medium, then r = 0.7 gives Small, and the 3rd chest
// gives Best whatever r is.
ChestAward ChestPrizes::Open(int opened, float r) {
    const auto small = [this] {
        SmallTaken = true;
        return Small;
    };
    const auto best = [this] {
        BestTaken = true;
        return Best;
    };
    switch (opened) {
        case 1:
            if (r < 0.1f) return best();
            if (r < 0.3f) return Medium;
            return small();
        case 2:
            // The chance counts only while Best is still in; if the 1st chest gave it, this one
            // falls through to Small for any r.
            if (r < 0.5f && !BestTaken) return best();
            return SmallTaken ? Medium : small();
        case 3:
            if (!BestTaken) return best();
            return SmallTaken ? Medium : small();
        default:
            return {};
    }
}

// ---- PrizeChestView ----

void PrizeChestView::Reflect(engine::Reflector& r) {
    r("OpenForAd", OpenForAd);
    r("OpenForFree", OpenForFree);
    r("ClosedRoot", ClosedRoot);
    r("CoinsRoot", CoinsRoot);
    r("SkinRoot", SkinRoot);
    r("Icon", Icon);
    r("CoinIcon", CoinIcon);
    r("AmountLabel", AmountLabel);
    r("SingleCoin", SingleCoin);
    r("ManyCoins", ManyCoins);
    r("OpenSound", OpenSound);
}

void PrizeChestView::Start() {
    if (engine::Button* free = OpenForFree.Get()) free->OnClick.AddListener(*this, [this] { OpenForFreeClick(); });
    if (engine::Button* ad = OpenForAd.Get()) ad->OnClick.AddListener(*this, [this] { OpenForAdClick(); });
}

void PrizeChestView::OnDisable() { _reward.Dispose(); }

void PrizeChestView::OnDestroy() { Clicked.RemoveAllListeners(); }

// Does not look at Opened itself; ThreePrizeScreen::Open turns away a chest that is already open.
void PrizeChestView::OpenForFreeClick() { Clicked.Invoke(*this); }

void PrizeChestView::OpenForAdClick() {
    if (Opened) return;
    AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    if (!ads) {
        engine::Log::Error("PrizeChestView: no ads wrapper is registered");
        return;
    }
    // Only the latest request counts: a video closed early never opens the chest later.
    _reward.Dispose();
    // The placement name carries the chest's Index, so the screen's Start must have numbered the
    // chest first; Index 2 asks for "PrizeChest2". A grant takes the same Clicked path as a free
    // opening, and a refusal leaves the chest closed so it can be tried again.
    _reward = RequestVideo(*ads, fmt::format("PrizeChest{}", Index))
                  .Subscribe(
                      [this](bool granted) {
                          if (granted) Clicked.Invoke(*this);
                      },
                      [](const std::string& error) { engine::Log::Error("PrizeChestView: rewarded video: {}", error); },
                      [] {});
    _reward.AddTo(*this);
}

void PrizeChestView::SetAward(const ChestAward& award) {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    // The type is checked before anything happens, so a refused award causes no pulse, sound or
    // payout and leaves Opened false.
    switch (award.ChestAwardType) {
        case ChestAwardType::Character:
        case ChestAwardType::Skybox:
        case ChestAwardType::Coins:
        case ChestAwardType::AlotCoins:
            break;
        default:
            engine::Log::Error("PrizeChestView: chest {} cannot open with the award type {}", Index,
                               static_cast<int>(award.ChestAwardType));
            return;
    }
    sdk::Haptic::Do();
    if (UI* ui = engine::Services::Get<UI>()) ui->PlayOneShot(OpenSound);
    // Must be set before returning to ThreePrizeScreen::Open, whose closing loop skips opened
    // chests when it switches the rest to the video button.
    Opened = true;
    SetActive(CoinsRoot, false);
    SetActive(SkinRoot, false);
    switch (award.ChestAwardType) {
        case ChestAwardType::Character:
            // The picture is optional, the prize is not: without an Icon or a Configuration the
            // character is still added and chosen below. For characters and skyboxes Amount is an
            // index, not a sum.
            if (Icon && configuration)
                Icon->Sprite = ItemPicture(configuration->Players, award.Amount, [](const engine::Template* t) {
                    const PlayerView* view = t && t->Root ? t->Root->GetComponent<PlayerView>() : nullptr;
                    return view ? view->Icon : nullptr;
                });
            Progress::Players().Add(award.Amount);
            Progress::SetCurrentPlayer(award.Amount);
            SetActive(SkinRoot, true);
            break;
        case ChestAwardType::Skybox:
            if (Icon && configuration && configuration->ColorSchemes)
                Icon->Sprite = ItemPicture(configuration->ColorSchemes->Schemes, award.Amount,
                                           [](const ColorSchemes::Scheme& s) { return s.Icon; });
            Progress::Skyboxes().Add(award.Amount);
            Progress::SetCurrentSkyboxIndex(award.Amount);
            SetActive(SkinRoot, true);
            break;
        // Just the two coin types get here, as the first switch returned for the rest. An Amount
        // of 50 shows "+50" and adds 50 to the balance.
        default:
            if (CoinIcon) CoinIcon->Sprite = award.ChestAwardType == ChestAwardType::AlotCoins ? ManyCoins : SingleCoin;
            if (AmountLabel) AmountLabel->SetText(fmt::format("+{}", award.Amount));
            Progress::AddMoney(award.Amount);
            SetActive(CoinsRoot, true);
            break;
    }
}

// ---- ThreePrizeScreen ----

void ThreePrizeScreen::Reflect(engine::Reflector& r) {
    r("Chests", Chests);
    r("Preview", Preview);
    r("NoThanks", NoThanks);
    r("ChoseAward", ChoseAward);
    r("ContinueButton", ContinueButton);
    r("ManyCoins", ManyCoins);
}

void ThreePrizeScreen::Start() {
    for (size_t i = 0; i < Chests.size(); ++i) {
        PrizeChestView* chest = Chests[i].Get();
        // An empty slot is skipped but keeps its number, so the chests after it still have an
        // Index equal to their place in the list.
        if (!chest) continue;
        chest->Index = static_cast<int>(i);
        chest->Clicked.AddListener(*this, [this](PrizeChestView& clicked) { OnClicked(clicked); });
    }
    if (engine::Button* no = NoThanks.Get()) no->OnClick.AddListener(*this, [this] { OnNoThanksClick(); });
    if (engine::Button* next = ContinueButton.Get()) next->OnClick.AddListener(*this, [this] { OnNoThanksClick(); });
    if (engine::Button* prompt = ChoseAward.Get()) prompt->OnClick.AddListener(*this, [this] { OnChoseAwardClick(); });
}

void ThreePrizeScreen::Show(bool state) {
    Screen::Show(state);
    // Hiding resets nothing here; the state of the last round stays until the next showing clears
    // it.
    if (!state) return;
    _leaving = false;
    _chestedOpened = 0;
    // A delayed NoThanks left from an earlier showing would otherwise appear before a chest has
    // been opened in this one.
    StopRoutine("ShowNoThanks");
    SetShown(ChoseAward, true);
    SetShown(NoThanks, false);
    SetShown(ContinueButton, false);
    // Both marks, so every showing hands out each prize once.
    _prizes.Reset();
    if (Preview) Preview->Sprite = ManyCoins;
    for (const auto& ref : Chests) {
        PrizeChestView* chest = ref.Get();
        if (!chest) continue;
        // Without this, Open would return at once for a chest opened in an earlier showing.
        chest->Opened = false;
        SetActive(chest->ClosedRoot, true);
        SetActive(chest->CoinsRoot, false);
        SetActive(chest->SkinRoot, false);
        SetShown(chest->OpenForAd, false);
        SetShown(chest->OpenForFree, true);
    }
}

void ThreePrizeScreen::OnClicked(PrizeChestView& chest) { Open(chest, engine::Random::Value()); }

void ThreePrizeScreen::Open(PrizeChestView& chest, float r) {
    // Keeps a second click on the same chest from advancing the count and drawing another prize.
    if (chest.Opened) return;
    // Counted before the draw, because ChestPrizes::Open numbers chests from 1. The order of
    // opening picks the rule, not the chest's place on the screen.
    ++_chestedOpened;
    SetActive(chest.ClosedRoot, false);
    const ChestAward award = _prizes.Open(_chestedOpened, r);
    if (award.ChestAwardType != ChestAwardType::None) chest.SetAward(award);
    if (_chestedOpened == 1) {
        SetShown(ChoseAward, false);
        StopRoutine("ShowNoThanks");
        StartRoutine(ShowButtonAfter(NoThanks, NoThanksDelay), "ShowNoThanks");
    } else if (_chestedOpened == 3) {
        // All three chests can be open before the NoThanks delay has run out; the routine would
        // then bring NoThanks up beside ContinueButton.
        StopRoutine("ShowNoThanks");
        SetShown(NoThanks, false);
        SetShown(ChoseAward, false);
        SetShown(ContinueButton, true);
    }
    // Every chest still closed now costs a video.
    for (const auto& ref : Chests) {
        PrizeChestView* other = ref.Get();
        if (!other || other->Opened) continue;
        SetShown(other->OpenForAd, true);
        SetShown(other->OpenForFree, false);
    }
}

void ThreePrizeScreen::Back() {
    // The visible buttons serve as the state, so Back also does nothing during the delay between
    // the first chest opening and NoThanks appearing.
    if (Showing(NoThanks) || Showing(ContinueButton)) OnNoThanksClick();
}

void ThreePrizeScreen::OnNoThanksClick() {
    // One load per showing, however often the buttons are pressed before it lands.
    if (_leaving) return;
    // Set before the load starts and cleared again by Show(true), so a later showing can be left
    // too.
    _leaving = true;
    Helper::LoadLevel(false);
}

}  // namespace game
