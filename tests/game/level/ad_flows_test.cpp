// Every ad flow of a level played in-process on the shipped assets, with the desktop house-ad network
// drawing its cards and banner and the pointer pressing the controls where they are drawn: the
// double-coin offer watched to the end or closed early, the interstitial after the third level, and
// the same flows, and the prize chests after them, on a network where everything fails. Each win is
// posted to the state machine, as the development key does. With GL at hand, the cards and the
// banner over a run are drawn for the README (see screenshot_dir.h).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ecs/world.h"
#include "engine/audio/audio_module.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_module.h"
#include "game/core/components.h"
#include "game/core/game_data.h"
#include "game/level/game_types.h"
#include "game/services/ads_wrapper.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "screenshot_dir.h"
#include "sdk/event_journal.h"
#include "sdk/house_ad_overlay.h"
#include "sdk/service_settings.h"
#include "shipped_game_fixture.h"

namespace game {
namespace {

class AdFlows : public testing::ShippedGame {
protected:
    // The stored level's scene, booted with `network` and standing at its menu.
    void Boot(int storedLevel, sdk::AdNetworkKind network = sdk::AdNetworkKind::Local) {
        sdk::ServiceSettings::ForceAdNetwork(network);
        ShippedGame::Boot(storedLevel);
    }

    static UI& Ui() { return *engine::Services::Get<UI>(); }
    static const AdsWrapper& Ads() { return *engine::Services::Get<AdsWrapper>(); }
    static const sdk::AdCounts& Network() { return Ads().Network().Counts(); }
    static sdk::HouseAdOverlay& Overlay() {
        for (const auto& o : engine::Runtime::Get().PersistentScene().Objects())
            if (auto* overlay = o->GetComponent<sdk::HouseAdOverlay>()) return *overlay;
        throw std::runtime_error("no house-ad overlay");
    }
    static std::string Scene() { return engine::Runtime::Get().ActiveScene().Name; }

    // The run ends as the state machine is asked to end it, with `coins` collected; a loss waits out
    // the hit moment, after which the lose screen's panel and its restart button are there. Either
    // screen has settled and takes taps.
    static void End(States how, int coins = 12) {
        Data()->Money = coins;
        engine::Services::Get<ecs::World>()->NewEntity().Get<ChangeStateEvent>().value = how;
        Frames(2);
        if (how == States::Lose) Seconds(1);
        SettleScreens();
    }

    // A press and release of the pointer in the middle of the control, where the screen shows it,
    // once the screen that came up last has settled.
    static void Tap(const engine::Component* control) {
        SettleScreens();
        TapControl(control);
    }

    // What the social service heard, as "Event Action" or "Event Level=N", in order.
    static std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        for (const auto& line : sdk::EventJournal::Recent()) {
            if (line["service"] != "social") continue;
            const auto& p = line["parameters"];
            std::string text = line["event"];
            if (p.contains("Level")) text += " Level=" + p["Level"].dump();
            if (p.contains("Action")) text += " " + p["Action"].get<std::string>();
            if (p.contains("Placement")) text += " " + p["Placement"].get<std::string>();
            if (p.contains("Reason")) text += " (" + p["Reason"].get<std::string>() + ")";
            heard.push_back(text);
        }
        return heard;
    }
    static bool HeardInOrder(const std::vector<std::string>& wanted) {
        const std::vector<std::string> heard = Heard();
        size_t next = 0;
        for (const std::string& h : heard)
            if (next < wanted.size() && h == wanted[next]) ++next;
        return next == wanted.size();
    }
    static int HeardCount(const std::string& what) {
        int n = 0;
        for (const std::string& h : Heard()) n += h == what ? 1 : 0;
        return n;
    }
};

TEST_F(AdFlows, TheDoubleCoinOfferWatchedToTheEndGrantsTheLevelsCoinsOnce) {
    Boot(0);
    Seconds(2);  // the first rewarded video has loaded
    End(States::Win);
    WinScreen& win = *Ui().WinScreen;
    ASSERT_TRUE(win.DoubleCoinsRoot->ActiveSelf());
    ASSERT_EQ(Progress::Money(), 12) << "the run's coins, added on the win";

    Tap(win.DoubleCoinRewardButton.Get());
    sdk::HouseAdOverlay& overlay = Overlay();
    EXPECT_TRUE(overlay.CardShown());
    EXPECT_EQ(overlay.CardBadge->Content, "REWARDED");
    Frames(1);
    EXPECT_EQ(engine::AudioListener::GetVolume(), 0.0f) << "the game is silent while the video plays";

    Seconds(15.1);
    EXPECT_EQ(Progress::Money(), 24) << "granted once the countdown ended";
    EXPECT_EQ(overlay.Countdown->Content, "Reward earned!");
    EXPECT_EQ(Scene(), "Level2") << "the next level loads behind the card, without an interstitial";
    EXPECT_EQ(Network().InterstitialShows, 0);

    Tap(overlay.CloseButton.Get());
    Frames(2);
    EXPECT_FALSE(overlay.CardShown());
    EXPECT_EQ(engine::AudioListener::GetVolume(), 1.0f);
    Seconds(20);
    EXPECT_EQ(Progress::Money(), 24) << "exactly once";
    EXPECT_EQ(Network().RewardsGranted, 1);
    EXPECT_TRUE(
        HeardInOrder({"CompletedLevel Level=0", "RV Show DoubleCoinReward", "RV AwardReceived DoubleCoinReward"}));
}

TEST_F(AdFlows, TheDoubleCoinOfferClosedEarlyGrantsNothingAndMayBeWatchedAgain) {
    Boot(0);
    Seconds(2);
    End(States::Win);
    WinScreen& win = *Ui().WinScreen;
    Tap(win.DoubleCoinRewardButton.Get());
    sdk::HouseAdOverlay& overlay = Overlay();
    Seconds(5);
    Tap(overlay.CloseButton.Get());
    Seconds(2);
    EXPECT_FALSE(overlay.CardShown());
    EXPECT_FALSE(Ui().NoVideoNotice->Showing()) << "the player chose to leave the video: no notice";
    EXPECT_EQ(Progress::Money(), 12);
    EXPECT_TRUE(win.GetSceneObject().ActiveSelf()) << "the win screen stays";
    EXPECT_EQ(Scene(), "Level1");
    EXPECT_EQ(HeardCount("RV AwardReceived DoubleCoinReward"), 0);

    // The next video has loaded: watched to the end this time, it grants the coins once.
    Tap(win.DoubleCoinRewardButton.Get());
    EXPECT_TRUE(overlay.CardShown());
    Seconds(15.1);
    EXPECT_EQ(Progress::Money(), 24);
    EXPECT_EQ(Network().RewardedStarted, 2);
    EXPECT_EQ(Network().RewardsGranted, 1);
}

TEST_F(AdFlows, WinningTheThirdLevelAndContinuingShowsTheInterstitialBeforeTheNextLevel) {
    Boot(2);
    Seconds(2);  // the interstitial asked for at level set-up has loaded
    End(States::Win);
    WinScreen& win = *Ui().WinScreen;
    ASSERT_TRUE(win.NormalRoot->ActiveSelf());
    Tap(win.NextButton.Get());
    sdk::HouseAdOverlay& overlay = Overlay();
    EXPECT_TRUE(overlay.CardShown());
    EXPECT_EQ(overlay.CardBadge->Content, "AD");
    Frames(2);
    EXPECT_EQ(Data()->Level, 3) << "the next level loaded behind the card";
    EXPECT_EQ(Data()->State, States::BeforeStart);

    Seconds(4);
    EXPECT_FALSE(overlay.CloseButton->GetSceneObject().ActiveSelf()) << "not before its countdown has run";
    Seconds(1.1);
    Tap(overlay.CloseButton.Get());
    Frames(2);
    EXPECT_FALSE(overlay.CardShown());
    EXPECT_EQ(engine::AudioListener::GetVolume(), 1.0f);
    EXPECT_EQ(Network().InterstitialsShown, 1);
    EXPECT_TRUE(HeardInOrder({"Interstitial Request", "CompletedLevel Level=2", "Interstitial Show"}))
        << ::testing::PrintToString(Heard());
    EXPECT_EQ(HeardCount("Interstitial Show"), 1) << "reported once, when it closed";
    // The next level plays: a tap on the track, once the menu uncovered by the card has settled,
    // starts its run.
    SettleScreens();
    TapTheTrack();
    EXPECT_EQ(Data()->State, States::Playing);
}

TEST_F(AdFlows, WithAFailingNetworkEveryFlowStaysPlayableAndGrantsNothing) {
    Boot(3, sdk::AdNetworkKind::Failing);  // a double-coin level that also shows interstitials
    Seconds(2);
    EXPECT_GE(HeardCount("Banner Failed (520 : Load failed: the network is unreachable)"), 1);
    EXPECT_GE(HeardCount("Interstitial Failed (520 : Load failed: the network is unreachable)"), 1);

    // A lost run restarts at once: no interstitial was ever ready.
    End(States::Lose);
    Tap(Ui().LoseScreen->RestartButton.Get());
    Frames(2);
    EXPECT_EQ(Data()->State, States::BeforeStart);
    EXPECT_EQ(HeardCount("Interstitial Failed (Not Ready)"), 1);

    End(States::Win);
    WinScreen& win = *Ui().WinScreen;
    ASSERT_TRUE(win.DoubleCoinsRoot->ActiveSelf());
    for (int press = 0; press < 2; ++press) {
        Tap(win.DoubleCoinRewardButton.Get());
        Frames(2);
        EXPECT_FALSE(Overlay().CardShown());
        EXPECT_TRUE(Ui().NoVideoNotice->Showing()) << "the video could not play, and the player is told";
    }
    EXPECT_EQ(Progress::Money(), 12) << "nothing granted";
    EXPECT_EQ(HeardCount("RV Failed DoubleCoinReward (524 : Show failed: the video could not play)"), 2);
    EXPECT_EQ(Scene(), "Level4");

    Seconds(3);  // "no, thanks" comes after three seconds
    Tap(win.NoThanksButton.Get());
    Frames(2);
    // The fourth level's end brings the prize chests: the free one opens, one for a video stays shut.
    ThreePrizeScreen& chests = *Ui().ThreePrizeScreen;
    ASSERT_TRUE(chests.GetSceneObject().ActiveSelf());
    const int before = Progress::Money();
    Tap(chests.Chests[0]->OpenForFree.Get());
    EXPECT_TRUE(chests.Chests[0]->Opened);
    const int prize = Progress::Money() - before;
    EXPECT_TRUE(prize == 5 || prize == 50 || prize == 500) << prize;
    Tap(chests.Chests[1]->OpenForAd.Get());
    Frames(2);
    EXPECT_FALSE(Overlay().CardShown());
    EXPECT_FALSE(chests.Chests[1]->Opened) << "no video, no chest";
    EXPECT_EQ(Progress::Money(), before + prize);
    EXPECT_EQ(HeardCount("RV Failed PrizeChest1 (524 : Show failed: the video could not play)"), 1);
    Seconds(3);
    Tap(chests.NoThanks.Get());
    Frames(2);
    EXPECT_EQ(Data()->Level, 4) << "the next level loads at once";
    // The rewarded starts a moment ago hold any interstitial back for 30 s.
    EXPECT_EQ(HeardCount("Interstitial Failed (Not Ready)"), 1);
    EXPECT_EQ(Network().InterstitialsShown, 0);
    EXPECT_EQ(Network().RewardsGranted, 0);
    EXPECT_GE(Network().Failures, 5);
}

TEST_F(AdFlows, EveryVideoButtonWithNoVideoSaysSoForAMomentAndLeavesItsScreenAsItWas) {
    Boot(0, sdk::AdNetworkKind::None);
    End(States::Win);
    UI& ui = Ui();
    const Notice& notice = *ui.NoVideoNotice;
    ASSERT_FALSE(notice.Showing());
    const int storedLevel = Progress::CurrentLevel();
    const int money = Progress::Money();

    struct Case {
        const char* What;
        Screen* Shows;
        std::function<const engine::Button*()> Button;
    };
    ThreePrizeScreen& chests = *ui.ThreePrizeScreen;
    const Case cases[] = {
        {"double coins", ui.WinScreen.Get(), [&] { return ui.WinScreen->DoubleCoinRewardButton.Get(); }},
        {"skip the level", ui.UnlockScreen.Get(), [&] { return ui.UnlockScreen->ButtonReceive.Get(); }},
        {"extra cubes", ui.AdditionalCubeScreen.Get(), [&] { return ui.AdditionalCubeScreen->AddCubeButton.Get(); }},
        {"a chest for a video", &chests,
         [&]() -> const engine::Button* {
             TapControl(chests.Chests[0]->OpenForFree.Get());
             return chests.Chests[1]->OpenForAd.Get();
         }},
    };
    Screen* shown = ui.WinScreen.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (shown != c.Shows) {
            shown->Show(false);
            c.Shows->Show(true);
            shown = c.Shows;
        }
        SettleScreens();
        const engine::Button* button = c.Button();
        const int before = Progress::Money();
        Tap(button);
        EXPECT_TRUE(notice.Showing());
        Seconds(1);
        // Tapped again while it shows, through it: the word starts over.
        Tap(button);
        Seconds(1);
        EXPECT_TRUE(notice.Showing());
        Seconds(0.6);
        EXPECT_FALSE(notice.Showing()) << "gone a moment after the last tap";
        EXPECT_TRUE(c.Shows->GetSceneObject().ActiveSelf()) << "the screen stays";
        EXPECT_TRUE(button->GetSceneObject().ActiveInHierarchy());
        EXPECT_TRUE(button->Interactable);
        EXPECT_EQ(Progress::Money(), before) << "nothing granted";
    }
    EXPECT_FALSE(chests.Chests[1]->Opened);
    EXPECT_GT(Progress::Money(), money) << "only the free chest paid";
    EXPECT_EQ(Progress::CurrentLevel(), storedLevel) << "no level skipped";
    EXPECT_EQ(Scene(), "Level1") << "nothing loaded";
    EXPECT_EQ(HeardCount("RV Failed UnlockScreen (Rewarded video is not ready)"), 2);
}

TEST_F(AdFlows, TheCardsAndTheBannerAreDrawnOverTheGame) {
    if (!InstallModules(true)) GTEST_SKIP() << "no GL here";
    FrameTime = 0.1f;  // every frame is drawn: fewer of them
    const std::filesystem::path dir = ScreenshotDir();
    Boot(2);
    // The banner over a run.
    Seconds(2);
    TapTheTrack();
    Seconds(1.5);
    ASSERT_EQ(Data()->State, States::Playing);
    ASSERT_TRUE(Overlay().BannerShown());
    ASSERT_TRUE(_render->Screenshot((dir / "ad_banner_run.png").string()));

    // The interstitial after a lost third level.
    End(States::Lose);
    Tap(Ui().LoseScreen->RestartButton.Get());
    Seconds(1);
    ASSERT_TRUE(Overlay().CardShown());
    ASSERT_TRUE(_render->Screenshot((dir / "ad_interstitial.png").string()));
    Seconds(4.5);
    Tap(Overlay().CloseButton.Get());

    // The rewarded video of a double-coin win, mid-way through its countdown.
    Progress::SetCurrentLevel(3);
    Helper::LoadLevel(false);
    Seconds(3);
    End(States::Win);
    Tap(Ui().WinScreen->DoubleCoinRewardButton.Get());
    Seconds(6);
    ASSERT_TRUE(Overlay().CardShown());
    ASSERT_TRUE(_render->Screenshot((dir / "ad_rewarded.png").string()));
}

}  // namespace
}  // namespace game
