// The local ad network as a player meets it: loads that answer after their time with an ad or a
// failure the settings name, the full-screen card with its countdown and close control, the reward
// that only a watched video gives, the banner strip that reserves the bottom of the screen, and dice
// that repeat under a fixed seed without touching the game's own random sequence. The overlay is a
// small template built here with the controls the network drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "engine/core/process_state.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/ui_module.h"
#include "sdk/ad_mediation.h"
#include "sdk/house_ad_overlay.h"
#include "sdk/sdk_types.h"

namespace {

// A quarter is exact in binary, so adding up steps gathers no rounding error and a check can sit
// one frame before a limit.
constexpr float kStep = 0.25f;  // frames of a quarter second: every time below is a whole number of them

// Tests change Settings after SetUp and before Start, since Start hands them to the network. Time
// then moves only through Frames, and what the network announced is read back with Take.
class LocalNetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::RegisterUiTypes();
        sdk::RegisterSdkTypes();
    }
    void SetUp() override {
        // The reset comes before the screen size and the UI module are set, so that it can't undo
        // them. Some tests call TearDown and SetUp again for each case to begin from this same
        // state.
        engine::ProcessState::ResetAll();
        engine::Input::Current().SetScreenSize({1080, 1920});
        engine::Runtime::Get().AddModule(&engine::UiModule::Instance());
        BuildOverlayTemplate();
        // These durations are the limits the tests work around: a load answers at 1 s, an
        // interstitial may be closed at 5 s and a rewarded video pays at 15 s.
        Settings.LoadSeconds = 1;
        Settings.FillRate = 1;
        Settings.RewardedRetrySeconds = 2;
        Settings.InterstitialSeconds = 5;
        Settings.RewardedSeconds = 15;
        Settings.Overlay = &_template;
    }
    void TearDown() override {
        // The network goes first, while the runtime state and the scene objects it uses still
        // exist.
        Network.reset();
        engine::ProcessState::ResetAll();
    }

    // A started network whose every event is written down in Heard.
    void Start(sdk::AdNetworkKind kind = sdk::AdNetworkKind::Local) {
        Network = sdk::AdMediation::Create(kind, Settings);
        // Listeners are added before Init, so an event raised while the network starts would be
        // heard as well.
        sdk::AdEvents& on = Network->Events;
        auto note = [this](std::string what) { Heard.push_back(std::move(what)); };
        auto error = [](const sdk::AdError& e) { return " " + e.Text(); };
        on.RewardedVideoClicked.AddListener(
            [=](const sdk::AdPlacement& p) { note("rewarded clicked " + p.RewardName + "/" + p.PlacementName); });
        // One event tells both directions. The two texts keep a video that has loaded apart from
        // one that has been used up.
        on.RewardedVideoAvailabilityChanged.AddListener(
            [=](bool available) { note(available ? "rewarded available" : "rewarded gone"); });
        on.RewardedVideoClosed.AddListener([=] { note("rewarded closed"); });
        on.RewardedVideoStarted.AddListener([=] { note("rewarded started"); });
        on.RewardedVideoRewarded.AddListener([=](const sdk::AdPlacement& p) {
            note("rewarded " + std::to_string(p.RewardAmount) + " " + p.RewardName);
        });
        on.RewardedVideoShowFailed.AddListener([=](const sdk::AdError& e) { note("rewarded show failed" + error(e)); });
        on.BannerLoaded.AddListener([=] { note("banner loaded"); });
        on.BannerLoadFailed.AddListener([=](const sdk::AdError& e) { note("banner failed" + error(e)); });
        on.BannerClicked.AddListener([=] { note("banner clicked"); });
        on.InterstitialReady.AddListener([=] { note("interstitial ready"); });
        on.InterstitialLoadFailed.AddListener([=](const sdk::AdError& e) { note("interstitial failed" + error(e)); });
        on.InterstitialShown.AddListener([=] { note("interstitial shown"); });
        on.InterstitialClosed.AddListener([=] { note("interstitial closed"); });
        Network->ValidateIntegration();
        Network->Init("1a2b3c4d");
    }

    static void Frames(float seconds) {
        // The small margin keeps a whole number of steps from running one frame too many: 0.75
        // gives three frames, at 0, 0.25 and 0.5. A time between steps is rounded up, so 0.3 would
        // give two.
        for (float t = 0; t < seconds - 1e-4f; t += kStep) {
            engine::Input::Current().NextFrame();
            engine::Runtime::Get().Frame(kStep);
        }
    }

    // What was heard since the last call.
    std::vector<std::string> Take() { return std::exchange(Heard, {}); }

    // Finds the live copy in the persistent scene, not the template built below. It returns null
    // when there is none, which tests check before relying on it.
    static sdk::HouseAdOverlay* Overlay() {
        for (const auto& o : engine::Runtime::Get().PersistentScene().Objects())
            if (auto* overlay = o->GetComponent<sdk::HouseAdOverlay>()) return overlay;
        return nullptr;
    }
    // Looks at the whole parent chain, so a close button that is active inside a hidden card
    // counts as not shown. A null component is not shown either.
    static bool Shown(const engine::Component* c) { return c && c->GetSceneObject().ActiveInHierarchy(); }

    // Kept as a member so a test can change one value and leave the others as SetUp gave them.
    sdk::LocalAdNetworkSettings Settings;
    std::unique_ptr<sdk::AdMediation> Network;
    // Events in the order they came; the tests compare the order as well as the content.
    std::vector<std::string> Heard;

private:
    // Objects are created in the template's own storage, so they are not part of a running scene.
    engine::SceneObject& Child(const char* name, engine::SceneObject& parent) {
        return _template.Storage->CreateObject(name, &parent.GetTransform());
    }
    engine::Button& ButtonIn(const char* name, engine::SceneObject& parent) {
        engine::SceneObject& o = Child(name, parent);
        o.AddComponent<engine::UiImage>();
        return o.AddComponent<engine::Button>();
    }
    void BuildOverlayTemplate() {
        engine::SceneObject& root = _template.Storage->CreateObject("HouseAds");
        // Root moves to the object just created, so a second SetUp within one test hands the
        // network the newest tree.
        _template.Root = &root;
        // The banner lies in the strip that is reserved at the bottom, so its own canvas must not
        // be pushed out of that area.
        root.AddComponent<engine::Canvas>().AvoidReservedArea = false;
        auto& overlay = root.AddComponent<sdk::HouseAdOverlay>();
        engine::SceneObject& card = Child("Card", root);
        // Card and banner begin hidden, so a test that finds one shown knows that the network
        // showed it.
        card.SetActive(false);
        overlay.Card = &card;
        overlay.CloseButton = &ButtonIn("Close", card);
        overlay.CardAction = &ButtonIn("Action", card);
        overlay.Countdown = &Child("Countdown", card).AddComponent<engine::Text>();
        overlay.CardTitle = &Child("Title", card).AddComponent<engine::Text>();
        engine::SceneObject& banner = Child("Banner", root);
        banner.SetActive(false);
        overlay.Banner = &banner;
        overlay.BannerButton = &banner.AddComponent<engine::Button>();
        overlay.BannerTitle = &Child("BannerTitle", banner).AddComponent<engine::Text>();
        // Two house ads, so a reload can be told from the banner before it by its title.
        overlay.Creatives = {{"FIRST", "", "GO", {}, glm::vec4(1)}, {"SECOND", "", "GO", {}, glm::vec4(1)}};
    }
    engine::Template _template;
};

// Only the banner and the interstitial are asked for here. The rewarded video loads by itself,
// which is why its availability appears among the answers without a call.
TEST_F(LocalNetworkTest, LoadsAnswerAfterTheirTimeAsTheSettingsSay) {
    struct Case {
        const char* Name;
        sdk::AdNetworkKind Kind;
        float FillRate;
        std::vector<std::string> Answers;  // once LoadSeconds have passed
        bool BannerShown;
    };
    const Case cases[] = {
        {"every load fills",
         sdk::AdNetworkKind::Local,
         1,
         {"banner loaded", "interstitial ready", "rewarded available"},
         true},
        {"nothing fills",
         sdk::AdNetworkKind::Local,
         0,
         {"banner failed 509 : No fill", "interstitial failed 509 : No fill"},
         false},
        // The failing network's videos load; it is their showing that fails.
        {"failing",
         sdk::AdNetworkKind::Failing,
         1,
         {"banner failed 520 : Load failed", "interstitial failed 520 : Load failed", "rewarded available"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        // Set after SetUp, which puts the rate back to 1.
        Settings.FillRate = c.FillRate;
        Start(c.Kind);
        Network->LoadBanner();
        Network->LoadInterstitial();
        // Three frames end at 0.75 s, short of the 1 s load. Two more reach 1.25 s, past the first
        // answers but too early for a load repeated after a failure to answer as well.
        Frames(0.75f);
        EXPECT_TRUE(Take().empty()) << "nothing answers before its time";
        Frames(0.5f);
        EXPECT_EQ(Take(), c.Answers);
        EXPECT_EQ(Network->IsInterstitialReady(), c.FillRate > 0 && c.Kind == sdk::AdNetworkKind::Local);
        ASSERT_NE(Overlay(), nullptr);
        EXPECT_EQ(Overlay()->BannerShown(), c.BannerShown);
        // A failed load is asked again at once, so its place stays kept for the next one.
        EXPECT_FLOAT_EQ(engine::Canvas::ReservedInsets.w, 150);
        // One failure each for the banner and the interstitial.
        EXPECT_EQ(Network->Counts().Failures, c.BannerShown ? 0 : 2);
    }
}

TEST_F(LocalNetworkTest, AnInterstitialCanBeClosedOnlyOnceItsCountdownHasRun) {
    Start();
    Network->LoadInterstitial();
    Frames(1.25f);
    ASSERT_TRUE(Network->IsInterstitialReady());
    // Throws away the load events so the checks below start from an empty list.
    Take();

    Network->ShowInterstitial();
    EXPECT_TRUE(Take().empty()) << "the opening is announced at the network's next frame, not inside the call";
    sdk::HouseAdOverlay* overlay = Overlay();
    EXPECT_TRUE(overlay->CardShown());
    EXPECT_FALSE(Network->IsInterstitialReady()) << "a shown interstitial is used up";
    // The countdown rounds up: after this frame 4.75 s are left and the text says 5, and after
    // 4.75 s the remaining quarter still says 1.
    Frames(kStep);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial shown"});
    EXPECT_EQ(overlay->Countdown->Content, "Close in 5");

    Frames(4.5f);
    EXPECT_FALSE(Shown(overlay->CloseButton.Get())) << "4.75 s into a 5 s countdown";
    EXPECT_EQ(overlay->Countdown->Content, "Close in 1");
    // This frame completes the 5 s, and the close control appears in it.
    Frames(kStep);
    EXPECT_TRUE(Shown(overlay->CloseButton.Get()));

    overlay->CloseButton->Click();
    // Closing is announced within the click itself, unlike the opening, which waits for a frame.
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial closed"});
    EXPECT_FALSE(overlay->CardShown());
    // Longer than the 1 s load, so a load the network had started on its own would have answered
    // by now.
    Frames(1.25f);
    EXPECT_TRUE(Take().empty()) << "the next interstitial loads only when asked for";
}

TEST_F(LocalNetworkTest, ARewardedVideoRewardsOnlyOnceItsCountdownHasRun) {
    struct Case {
        const char* Name;
        float WatchSeconds;  // before the player closes the card
        bool ClickAd;
        std::vector<std::string> Heard;
    };
    // The first two cases lie on either side of the 15 s limit: 14.75 s pays nothing, 15.25 s pays
    // one reward, announced before the close. A click on the ad is reported but does not replace
    // watching.
    const Case cases[] = {
        {"closed early", 14.75f, false, {"rewarded started", "rewarded gone", "rewarded closed"}},
        {"watched to the end",
         15.25f,
         false,
         {"rewarded started", "rewarded gone", "rewarded 1 Coins", "rewarded closed"}},
        {"clicked, then closed early",
         3,
         true,
         {"rewarded started", "rewarded gone", "rewarded clicked Coins/DefaultRewardedVideo", "rewarded closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        Start();
        Frames(1.25f);
        ASSERT_EQ(Take(), std::vector<std::string>{"rewarded available"});

        Network->ShowRewardedVideo();
        sdk::HouseAdOverlay* overlay = Overlay();
        Frames(kStep);
        EXPECT_TRUE(Shown(overlay->CloseButton.Get())) << "a rewarded video may be closed at any time";
        if (c.ClickAd) overlay->CardAction->Click();
        // One step has already run since the card opened, so it is taken off to make the total
        // equal WatchSeconds.
        Frames(c.WatchSeconds - kStep);
        overlay->CloseButton->Click();
        // Long enough for a late reward to show itself and for the next video to finish its 1 s
        // load.
        Frames(5);  // a reward never comes after the close
        std::vector<std::string> heard = Take();
        // The next video loads once the card is closed.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "rewarded available");
        // The new video's announcement is taken off, which leaves the events of this showing alone
        // for the comparison.
        heard.pop_back();
        EXPECT_EQ(heard, c.Heard);
        EXPECT_EQ(Network->Counts().RewardsGranted, c.WatchSeconds >= 15 ? 1 : 0);
    }
}

// The back key while a card shows is the card's, as it is the ad's own screen's on a phone: it
// never falls through to the game, and it does what the close control does once that shows.
TEST_F(LocalNetworkTest, TheBackKeyIsTheCardsAndClosesItOnlyWhenItsCloseControlShows) {
    Start();
    Network->LoadInterstitial();
    Frames(1.25f);
    Take();
    EXPECT_FALSE(Network->BackPressed()) << "no card: the key is the game's";

    Network->ShowInterstitial();
    sdk::HouseAdOverlay* overlay = Overlay();
    EXPECT_TRUE(Network->BackPressed()) << "taken from the moment the card shows";
    // One step short of the 5 s countdown: the key is taken, yet the card stays and no close is
    // announced.
    Frames(4.75f);
    EXPECT_TRUE(Network->BackPressed());
    EXPECT_TRUE(overlay->CardShown()) << "no close control yet, so the card stays";
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial shown"});
    Frames(kStep);
    EXPECT_TRUE(Network->BackPressed());
    EXPECT_FALSE(overlay->CardShown());
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitial closed"});
    // With the card gone the key belongs to the game again.
    EXPECT_FALSE(Network->BackPressed());

    // A rewarded video's close control shows from the start: the key closes it, for nothing.
    Network->ShowRewardedVideo();
    Frames(3);
    EXPECT_TRUE(Network->BackPressed());
    EXPECT_FALSE(overlay->CardShown());
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewarded started", "rewarded gone", "rewarded closed"}));
    EXPECT_EQ(Network->Counts().RewardsGranted, 0);
}

TEST_F(LocalNetworkTest, TheFailingNetworkFailsEveryRewardedShowAndKeepsItsVideo) {
    Start(sdk::AdNetworkKind::Failing);
    Frames(1.25f);
    Take();
    // The second press proves that a failed showing does not use the video up; a video that was
    // spent would have to load again first.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Network->ShowRewardedVideo();
        EXPECT_TRUE(Take().empty());
        // The failure is announced at the next frame, not inside the call.
        Frames(kStep);
        EXPECT_EQ(Take(), std::vector<std::string>{"rewarded show failed 524 : Show failed"});
        EXPECT_FALSE(Overlay()->CardShown());
        EXPECT_TRUE(Network->IsRewardedVideoAvailable());
    }
}

TEST_F(LocalNetworkTest, TheBannerKeepsTheBottomOfTheScreenForItself) {
    Start();
    EXPECT_FLOAT_EQ(engine::Canvas::ReservedInsets.w, 0) << "no banner asked for yet";
    // Kept from the request on, before the banner comes (the reference canvas is the screen here:
    // 150 units are 150 pixels), so nothing moves when it does.
    Network->LoadBanner();
    EXPECT_FLOAT_EQ(engine::Canvas::ReservedInsets.w, 150);
    Frames(1.25f);
    ASSERT_EQ(Take(), (std::vector<std::string>{"banner loaded", "rewarded available"}));
    sdk::HouseAdOverlay* overlay = Overlay();
    EXPECT_EQ(overlay->BannerTitle->Content, "FIRST");
    Frames(kStep);
    EXPECT_FLOAT_EQ(engine::Canvas::ReservedInsets.w, 150);

    overlay->BannerButton->Click();
    EXPECT_EQ(Take(), std::vector<std::string>{"banner clicked"});
    // A reload keeps the strip until the next one comes, with the next house ad.
    Network->LoadBanner();
    // Halfway through the reload the old banner must still stand. Another 0.75 s passes the 1 s
    // load and brings the second house ad.
    Frames(0.5f);
    EXPECT_TRUE(overlay->BannerShown());
    Frames(0.75f);
    EXPECT_EQ(overlay->BannerTitle->Content, "SECOND");

    overlay->HideBanner();
    // Hiding the banner gives the strip back once a frame has run.
    Frames(kStep);
    EXPECT_FLOAT_EQ(engine::Canvas::ReservedInsets.w, 0);
}

TEST_F(LocalNetworkTest, AFixedSeedRepeatsTheDiceAndLeavesTheGamesSequenceAlone) {
    Settings.FillRate = 0.5f;
    // Returns which of 24 loads were filled. Each filled interstitial is shown for 5.25 s, past
    // its countdown, and closed, so the next round begins with none ready and its answer comes
    // from its own load.
    auto answers = [this] {
        Start();
        std::vector<bool> filled;
        for (int load = 0; load < 24; ++load) {
            Network->LoadInterstitial();
            Frames(1);
            filled.push_back(Network->IsInterstitialReady());
            if (Network->IsInterstitialReady()) {
                Network->ShowInterstitial();
                Frames(5.25f);
                Overlay()->CloseButton->Click();
            }
        }
        return filled;
    };
    engine::Random::Seed(7);
    // Takes the first draw of the game's sequence for comparison, then the same seed starts it
    // over. Had the network drawn from it during the loads, the value read afterwards would be a
    // later one.
    const float expectedDraw = engine::Random::Value();
    engine::Random::Seed(7);
    const std::vector<bool> first = answers();
    EXPECT_EQ(engine::Random::Value(), expectedDraw) << "the network rolls its own dice";

    TearDown();
    SetUp();
    // SetUp has put the rate back to 1, so the half chance is set again before the second run.
    Settings.FillRate = 0.5f;
    engine::Random::Seed(7);
    EXPECT_EQ(answers(), first);
    // Both outcomes must occur, or two runs of constant answers would match without showing that
    // the dice repeat.
    EXPECT_NE(std::count(first.begin(), first.end(), true), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), false), 0);
}

TEST_F(LocalNetworkTest, WithoutAnOverlayTheNetworkSaysSoAndNeverHasAnAd) {
    // Static, so the lambda reaches it without a capture. It outlives the test body and is
    // therefore emptied before use.
    static std::vector<std::string> errors;
    errors.clear();
    engine::Log::SetExtraSink([](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    Settings.Overlay = nullptr;
    Start();
    Network->LoadBanner();
    Network->LoadInterstitial();
    // Past the 1 s load and the 2 s retry, so a repeated attempt would have had time to log a
    // second error. One error must stand for both requests.
    Frames(3);
    // Removed before the checks, so errors logged later do not land in this list.
    engine::Log::SetExtraSink(nullptr);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(Network->IsInterstitialReady());
    EXPECT_FALSE(Network->IsRewardedVideoAvailable());
    EXPECT_TRUE(Take().empty());
}

}  // namespace
