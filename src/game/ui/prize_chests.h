#pragma once
// The prize screen: three closed chests hiding a small, a medium and a big coin prize (5, 50 and 500
// coins). The first chest opens for free, each further one for a rewarded video; the big prize is
// steered so that it turns up by the third chest at the latest. The player can leave 3 seconds after
// the first chest opened (NoThanks), or once all three are open (ContinueButton); both load the
// stored level, which the win before already advanced, without an interstitial.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "engine/rx/one_shot.h"
#include "engine/ui/controls.h"
#include "game/core/records.h"
#include "game/ui/screens.h"

namespace game {

// Which prize the n-th chest of a showing hides: the draw of the screen, apart from the screen so
// that each rule can be followed with a chosen random value r (0..1).
//
//   1st chest: r < 0.1 the big prize, r < 0.3 the medium one, else the small one.
//   2nd chest: r < 0.5 the big prize while it is still in, else the small one while it is still in,
//              else the medium one.
//   3rd chest: the big prize while it is still in, else the small one while it is still in, else the
//              medium one.
// A fourth chest and beyond hide nothing (None).
struct ChestPrizes {
    ChestAward Best{ChestAwardType::AlotCoins, 500};
    ChestAward Medium{ChestAwardType::Coins, 50};
    ChestAward Small{ChestAwardType::Coins, 5};
    bool BestTaken = false;
    bool SmallTaken = false;

    // Every prize back in.
    void Reset();
    // The prize of the chest opened as number `opened` (from 1) for the draw `r`; takes it out.
    ChestAward Open(int opened, float r);
};

class PrizeChestView final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(PrizeChestView)

    engine::Ref<engine::Button> OpenForAd;    // opens after a rewarded video
    engine::Ref<engine::Button> OpenForFree;  // opens at once
    engine::Ref<engine::SceneObject> ClosedRoot;
    engine::Ref<engine::SceneObject> CoinsRoot;  // the look of a coin prize
    engine::Ref<engine::SceneObject> SkinRoot;   // the look of a character or colour-scheme prize
    engine::Ref<engine::UiImage> Icon;           // the character or scheme won
    engine::Ref<engine::UiImage> CoinIcon;       // SingleCoin or ManyCoins
    engine::Ref<engine::Text> AmountLabel;       // "+50"
    engine::Sprite SingleCoin;
    engine::Sprite ManyCoins;
    engine::AudioClip* OpenSound = nullptr;  // played as the chest opens

    int Index = 0;        // the chest's place on the screen, set by the screen
    bool Opened = false;  // opened in this showing
    // Raised with this chest when it is to open.
    engine::UiEvent<PrizeChestView&> Clicked;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // A rewarded video still playing for this chest opens nothing once the chest is hidden.
    void OnDisable() override;
    void OnDestroy() override;

    void OpenForFreeClick();
    // Asks for the rewarded video "PrizeChest<Index>"; the chest opens when it is watched to the end.
    void OpenForAdClick();
    // Opens the chest with `award`: a haptic pulse, then its look and the prize itself (coins to the
    // balance, or a character or colour scheme owned and chosen). An award of None is refused with a
    // log line and changes nothing.
    void SetAward(const ChestAward& award);

private:
    engine::Subscription _reward;
};

class ThreePrizeScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(ThreePrizeScreen)

    std::vector<engine::Ref<PrizeChestView>> Chests;
    engine::Ref<engine::UiImage> Preview;  // shows the big prize
    engine::Ref<engine::Button> NoThanks;
    engine::Ref<engine::Button> ChoseAward;  // the prompt until the first chest opens
    engine::Ref<engine::Button> ContinueButton;
    engine::Sprite ManyCoins;

    // Game seconds NoThanks waits after the first chest opens.
    static constexpr float NoThanksDelay = 3;

    void Reflect(engine::Reflector& r) override;
    // Numbers the chests and listens to them.
    void Start() override;
    // Shown, a fresh showing: three closed chests to open for free, every prize back in, no way out
    // until the first chest opens.
    void Show(bool state) override;

    // A chest asks to open: the next prize by the screen's draw.
    void OnClicked(PrizeChestView& chest);
    // The same with the draw given (what OnClicked does with a uniform random value).
    void Open(PrizeChestView& chest, float r);
    // Leaves for the stored level, without an interstitial.
    void OnNoThanksClick();
    // As "no, thanks" or CONTINUE, whichever shows; nothing before the first chest is opened.
    void Back() override;
    void OnChoseAwardClick() {}

    int ChestsOpened() const { return _chestedOpened; }

private:
    int _chestedOpened = 0;
    ChestPrizes _prizes;
    bool _leaving = false;
};

}  // namespace game
