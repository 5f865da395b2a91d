// The prize screen over the screen root built in code: three chests, the stored balance, the ads
// wrapper over the scriptable network, and level loading recorded by scene name.
#include <string>
#include <vector>

#include "screens_fixture.h"
#include "sdk/haptic.h"

namespace ui_test {
namespace {

using game::ChestAwardType;
using game::Progress;

class PrizeChestsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Progress::SetCurrentLevel(2);  // the next level, as the win before left it
        Progress::SetMoney(100);
    }
    void Open() {
        Prizes->Show(true);
        Frames(1);  // the buttons are wired
    }
    game::PrizeChestView& Chest(int i) { return *Prizes->Chests.at(static_cast<size_t>(i)); }
    // Whether the player can get away from the screen now.
    bool CanLeave() const { return Shown(Prizes->NoThanks.Get()) || Shown(Prizes->ContinueButton.Get()); }
};

TEST_F(PrizeChestsTest, AFreshShowingHasThreeClosedFreeChestsAndNoWayOutUntilOneIsOpened) {
    Open();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Chest(i).Index, i);
        EXPECT_FALSE(Chest(i).Opened);
        EXPECT_TRUE(Chest(i).ClosedRoot->ActiveSelf());
        EXPECT_FALSE(Chest(i).CoinsRoot->ActiveSelf());
        EXPECT_FALSE(Chest(i).SkinRoot->ActiveSelf());
        EXPECT_TRUE(Shown(Chest(i).OpenForFree.Get()));
        EXPECT_FALSE(Shown(Chest(i).OpenForAd.Get()));
    }
    EXPECT_TRUE(Shown(Prizes->ChoseAward.Get()));
    EXPECT_EQ(Prizes->Preview->Sprite.Picture, "many coins");
    // The prompt is only a prompt, and waiting opens no way out.
    Prizes->ChoseAward->Click();
    FramesFor(10);
    EXPECT_FALSE(CanLeave());
    EXPECT_TRUE(Loaded.empty());

    Chest(1).OpenForFree->Click();
    EXPECT_TRUE(Chest(1).Opened);
    EXPECT_FALSE(Shown(Prizes->ChoseAward.Get()));
    // The two chests still closed now cost a video each.
    for (int i : {0, 2}) {
        EXPECT_FALSE(Shown(Chest(i).OpenForFree.Get())) << i;
        EXPECT_TRUE(Shown(Chest(i).OpenForAd.Get())) << i;
    }
    FramesFor(2.9f);
    EXPECT_FALSE(CanLeave());
    FramesFor(0.2f);
    EXPECT_TRUE(Shown(Prizes->NoThanks.Get()));
    EXPECT_FALSE(Shown(Prizes->ContinueButton.Get()));
}

TEST_F(PrizeChestsTest, TheThreeChestsHandOutEachPrizeOnceTheBigOneByTheThird) {
    struct Case {
        float First, Second;  // the draws of the first two chests (the third needs none)
        int Amounts[3];
    };
    const Case cases[] = {
        {0.05f, 0.3f, {500, 5, 50}}, {0.05f, 0.9f, {500, 5, 50}}, {0.2f, 0.3f, {50, 500, 5}},
        {0.2f, 0.7f, {50, 5, 500}},  {0.9f, 0.3f, {5, 500, 50}},  {0.9f, 0.7f, {5, 50, 500}},
        {0.1f, 0.5f, {50, 5, 500}},  // each threshold belongs to the next prize
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.First << " " << c.Second);
        Progress::SetMoney(100);
        Open();
        const int pulses = sdk::Haptic::PulseCount();
        const float draws[] = {c.First, c.Second, 0.5f};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            game::PrizeChestView& chest = Chest(i);
            Prizes->Open(chest, draws[i]);
            EXPECT_TRUE(chest.Opened);
            EXPECT_FALSE(chest.ClosedRoot->ActiveSelf());
            EXPECT_TRUE(chest.CoinsRoot->ActiveSelf());
            EXPECT_FALSE(chest.SkinRoot->ActiveSelf());
            EXPECT_EQ(chest.AmountLabel->Content, "+" + std::to_string(c.Amounts[i]));
            // The big prize shows the heap of coins, the others a single coin.
            EXPECT_EQ(chest.CoinIcon->Sprite.Picture, c.Amounts[i] == 500 ? "many coins" : "single coin");
            EXPECT_EQ(sdk::Haptic::PulseCount(), pulses + i + 1);
        }
        EXPECT_EQ(Progress::Money(), 100 + 555);
        EXPECT_EQ(Prizes->ChestsOpened(), 3);
        Prizes->Show(false);
    }
}

TEST_F(PrizeChestsTest, TheThirdChestBeforeNoThanksLeavesOnlyContinue) {
    Open();
    for (int i = 0; i < 3; ++i) {
        Prizes->Open(Chest(i), 0.5f);
        FramesFor(0.5f);
    }
    EXPECT_FALSE(Shown(Prizes->NoThanks.Get()));
    EXPECT_FALSE(Shown(Prizes->ChoseAward.Get()));
    EXPECT_TRUE(Shown(Prizes->ContinueButton.Get()));
    // The wait for NoThanks was stopped: it never comes back.
    FramesFor(5);
    EXPECT_FALSE(Shown(Prizes->NoThanks.Get()));
    // An opened chest ignores further clicks.
    const int money = Progress::Money();
    Chest(0).OpenForFreeClick();
    Chest(0).OpenForAdClick();
    EXPECT_EQ(Progress::Money(), money);
    EXPECT_EQ(Prizes->ChestsOpened(), 3);
}

TEST_F(PrizeChestsTest, AChestForAVideoOpensOnlyWhenTheVideoWasWatched) {
    struct Case {
        const char* What;
        bool Available;
        std::optional<bool> Answer;  // rewarded, failed to show, or closed early (none)
        bool Opens;
    };
    const Case cases[] = {
        {"watched", true, true, true},
        {"failed to show", true, false, false},
        {"no video", false, {}, false},
        {"closed early", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open();
        Chest(0).OpenForFree->Click();
        Network->RewardedAvailable = c.Available;
        Network->AnswerShows = c.Answer;
        const size_t before = RewardedPlacements().size();
        Chest(2).OpenForAd->Click();
        Frames(1);
        EXPECT_EQ(Chest(2).Opened, c.Opens);
        // Its buttons go with its closed look.
        EXPECT_EQ(Chest(2).OpenForAd->GetSceneObject().ActiveInHierarchy(), !c.Opens);
        EXPECT_EQ(Prizes->ChestsOpened(), c.Opens ? 2 : 1);
        const std::vector<std::string> placements = RewardedPlacements();
        EXPECT_EQ(placements.size() - before, c.Available ? 1u : 0u);
        if (c.Available) {
            EXPECT_EQ(placements.back(), "PrizeChest2");
        }
        Prizes->Show(false);
        // A video still playing when the screen went opens nothing afterwards.
        Network->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement());
        EXPECT_EQ(Chest(2).Opened, c.Opens);
    }
}

TEST_F(PrizeChestsTest, BothWaysOutLoadTheStoredLevelOnceWithoutAnInterstitial) {
    struct Case {
        bool AllThree;  // Continue after the third chest, else NoThanks after the first
        int Presses;
    };
    const Case cases[] = {{false, 1}, {false, 3}, {true, 1}, {true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.AllThree << " x" << c.Presses);
        Loaded.clear();
        Data.Level = 2;  // a level that shows interstitials, so an attempt would be seen
        Open();
        for (int i = 0; i < (c.AllThree ? 3 : 1); ++i) Prizes->Open(Chest(i), 0.5f);
        FramesFor(3.1f);
        engine::Button& out = c.AllThree ? *Prizes->ContinueButton : *Prizes->NoThanks;
        ASSERT_TRUE(Shown(&out));
        const int interstitials = InterstitialAttempts();
        for (int i = 0; i < c.Presses; ++i) Tap(CentreOf(out));
        Frames(1);
        EXPECT_EQ(Loaded, std::vector<std::string>{"LevelC"});
        EXPECT_EQ(InterstitialAttempts(), interstitials);
        Root->ResetState();
    }
}

TEST_F(PrizeChestsTest, AChestCanAlsoHoldACharacterOrAColourSchemeButNeverNothing) {
    game::ColorSchemes schemes;
    SolidPicture sky({0, 0, 1, 1}), candy({1, 0, 1, 1});
    schemes.Schemes.resize(2);
    schemes.Schemes[0].Icon = &sky;
    schemes.Schemes[1].Icon = &candy;
    Config.ColorSchemes = &schemes;
    Progress::Players().Restore();
    Progress::Skyboxes().Restore();
    Open();

    struct Case {
        game::ChestAward Award;
        const engine::Image* Icon;  // on the item look, for items
        bool Opens;
    };
    const Case cases[] = {
        {{ChestAwardType::Character, 6}, &Icons[2]->Pixels, true},  // 6 wraps to the third character
        {{ChestAwardType::Skybox, 1}, &candy.Pixels, true},
        {{ChestAwardType::None, 3}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(game::NameOf(c.Award.ChestAwardType));
        game::PrizeChestView& chest = Chest(0);
        chest.Opened = false;
        chest.Icon->Sprite = {};
        const int pulses = sdk::Haptic::PulseCount();
        chest.SetAward(c.Award);
        EXPECT_EQ(chest.Opened, c.Opens);
        EXPECT_EQ(chest.SkinRoot->ActiveSelf(), c.Opens);
        EXPECT_FALSE(chest.CoinsRoot->ActiveSelf());
        EXPECT_EQ(chest.Icon->Sprite.Texture, c.Icon);
        EXPECT_EQ(sdk::Haptic::PulseCount(), pulses + (c.Opens ? 1 : 0));
        chest.SkinRoot->SetActive(false);
    }
    EXPECT_EQ(Progress::Players().ReceivedSkins, (std::vector<int>{0, 6}));
    EXPECT_EQ(Progress::CurrentPlayer(), 6);
    EXPECT_EQ(Progress::Skyboxes().ReceivedSkins, (std::vector<int>{0, 1}));
    EXPECT_EQ(Progress::CurrentSkyboxIndex(), 1);
    EXPECT_EQ(Progress::Money(), 100);
}

}  // namespace
}  // namespace ui_test
