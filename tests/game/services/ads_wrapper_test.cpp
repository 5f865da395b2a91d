// The ads wrapper's rules on a scriptable ad service: when an interstitial may show (level index,
// the 30 s real-time gap after an interstitial or a rewarded start), how load requests are paced on
// the game clock, the one-shot answer of a rewarded video, the sound of full-screen ads, and the
// retries after failures, each with the log lines and analytics events it sends.
#include "engine/audio/audio_module.h"
#include "game/services/progress.h"
#include "sdk/service_settings.h"
#include "services_fixture.h"

namespace services_test {
namespace {

// Adds installed service settings to the shared fixture, whose Net is the scriptable service and
// Ads the wrapper under test. Tests call the wrapper or fire the service's events, then read the
// service calls, logs and analytics that follow. Tests that loop over cases run TearDown and SetUp
// per row, because the pacing and gap state of one row would decide the next.
class AdsWrapperTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        sdk::ServiceSettings settings;
        settings.AdsAppKey = "1a2b3c4d";
        settings.AdsSdkName = "test-ads";
        sdk::ServiceSettings::Install(&settings);
    }
    // Both counts are taken at the service, so a call the wrapper holds back or postpones doesn't
    // show in them. They add up over the steps of a test, so a test with several steps compares
    // differences.
    int Shows() const { return Net->Counts().InterstitialShows; }
    int Loads() const { return Net->Counts().InterstitialLoads; }
};

// Expected social reports as one line: the event name, then its parameters in the order they were
// sent, so a change of order fails the comparison as well.
const std::string kRequest = "Interstitial AdUnit=Interstitial Action=Request";
const std::string kNotReady = "Interstitial AdUnit=Interstitial Action=Failed Reason=Not Ready";

// Levels are counted from 0, so index 2 is the third level. Below it, or with no level registered,
// the wrapper neither shows nor loads nor reports. From it on, a ready ad is shown; with none
// ready the wrapper asks for a load and reports the request, then the failed show.
TEST_F(AdsWrapperTest, InterstitialsShowOnlyFromTheThirdLevelOn) {
    struct Case {
        int Level;  // -1: no level registered
        bool Ready;
        std::vector<std::string> Calls;
        std::vector<std::string> Social;
    };
    const Case cases[] = {
        {0, true, {}, {}},
        {1, false, {}, {}},
        {-1, true, {}, {}},
        {2, true, {"show interstitial"}, {}},
        {9, true, {"show interstitial"}, {}},
        {2, false, {"load"}, {kRequest, kNotReady}},  // last: its report is read below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.Level << (c.Ready ? ", ready" : ", none ready"));
        TearDown();
        SetUp();
        if (c.Level < 0) engine::Services::Set<game::GameData>(nullptr);
        Data.Level = c.Level;
        StartAds();
        Net->InterstitialReady = c.Ready;
        Ads->ShowInterstitial();
        EXPECT_EQ(Net->Calls, c.Calls);
        EXPECT_EQ(SocialSent(), c.Social);
        EXPECT_EQ(Sent("analytics").size(), c.Social.size()) << "each report goes to both services";
    }
    // The game-analytics side of "Not Ready": a failed show of an interstitial at its ad unit.
    ASSERT_EQ(Sent("analytics").size(), 2u);
    // The last row's services are still up, since the next TearDown runs only after the test. The
    // first event is the load request, the last the failed show.
    const nlohmann::ordered_json failed = Sent("analytics").back();
    EXPECT_EQ(failed["action"], "FailedShow");
    EXPECT_EQ(failed["type"], "Interstitial");
    EXPECT_EQ(failed["sdk"], "test-ads");
    EXPECT_EQ(failed["placement"], "Interstitial");
}

// The gap is 30 s, the limit included: an attempt at 29.75 s is held back, one at 30 s is shown.
// Only a shown interstitial or a rewarded start opens it. An attempt held back at 20 s doesn't
// move it, or the one at 30 s would be only 10 s in; one that found no ad ready doesn't open it
// either.
TEST_F(AdsWrapperTest, NoInterstitialWithinThirtySecondsOfRealTimeOfTheLastOrOfARewardedStart) {
    enum Action { Interstitial, RewardedStart };
    struct Step {
        double Wait;  // real seconds before the step; with the game clock stopped when Paused
        bool Paused;
        Action What;
        bool Ready;
        bool Shown;
    };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
    };
    const Case cases[] = {
        {"20 s after a shown one, then 30 s after",
         {{0, false, Interstitial, true, true},
          {20, false, Interstitial, true, false},
          {10, false, Interstitial, true, true}}},
        {"after one that found none ready",
         {{0, false, Interstitial, false, false}, {20, false, Interstitial, true, true}}},
        {"10 s after a rewarded video started",
         {{0, false, RewardedStart, true, false},
          {10, false, Interstitial, true, false},
          {20, false, Interstitial, true, true}}},
        {"30 s with the game paused",
         {{0, false, Interstitial, true, true},
          {29.75, true, Interstitial, true, false},
          {0.25, true, Interstitial, true, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        StartAds();
        std::vector<engine::Subscription> videos;
        int step = 0;
        for (const Step& s : c.Steps) {
            SCOPED_TRACE(step++);
            Wait(s.Wait, s.Paused);
            Net->InterstitialReady = s.Ready;
            Net->RewardedAvailable = true;
            const int showsBefore = Shows();
            const size_t sentBefore = SocialSent().size();
            const size_t callsBefore = Net->Calls.size();
            if (s.What == RewardedStart)
                videos.push_back(Ads->ShowRewarded("DoubleCoinReward").Subscribe([](bool) {}));
            else
                Ads->ShowInterstitial();
            EXPECT_EQ(Shows() - showsBefore, s.Shown ? 1 : 0);
            // Being held back differs from finding no ad ready: the latter asks for a load and
            // reports a failure, the former must leave no trace.
            if (s.What == Interstitial && s.Ready && !s.Shown) {
                EXPECT_EQ(Net->Calls.size(), callsBefore) << "held back: no request";
                EXPECT_EQ(SocialSent().size(), sentBefore) << "held back: no analytics";
            }
        }
    }
}

// At most one request goes out per 10 s of game time, and at most one more waits. Asked at 0, 1
// and 2 s, the wrapper loads at 0 s, keeps the second for 10 s and drops the third. Both rows
// expect the same game times, so 20 s of pause must not shorten the wait.
TEST_F(AdsWrapperTest, LoadRequestsArePacedOnTheGameClock) {
    struct Case {
        const char* Name;
        double PausedSeconds;  // real seconds with the game clock stopped, 1 s after the first request
    };
    for (const Case& c : {Case{"running", 0}, Case{"paused for 20 s", 20}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        StartAds();
        Ads->RequestInterstitial();  // game time 0: goes out at once
        EXPECT_EQ(Loads(), 1);
        Wait(1);
        Ads->RequestInterstitial();  // 1 s: postponed to 10 s
        Wait(c.PausedSeconds, true);
        Wait(1);
        Ads->RequestInterstitial();  // 2 s: one is already waiting
        EXPECT_EQ(Ads->PacingState()["HasDelayedInterstitialRequest"], true);
        Wait(7.75);  // 9.75 s of game time
        EXPECT_EQ(Loads(), 1);
        // The timer ends at exactly 10 s: elapsed is not above the delay, so a zero-length wait
        // follows and the request goes out at the next turn.
        Wait(0.25);
        EXPECT_EQ(Loads(), 1);
        Wait(0.25);
        EXPECT_EQ(Loads(), 2);
        EXPECT_EQ(Ads->PacingState()["HasDelayedInterstitialRequest"], false);
        // Three requests, two reports: a request is reported when it goes to the service, not when
        // it is asked for.
        EXPECT_EQ(Reported("InterstitialRequest"), 2);
        Wait(30);
        EXPECT_EQ(Loads(), 2) << "nothing more was asked for";
    }
    // A ready interstitial is never asked for again.
    Net->InterstitialReady = true;
    // Waits well past the 10 s pacing, so the ready ad is the only reason left for not loading.
    Wait(20);
    Ads->RequestInterstitial();
    EXPECT_EQ(Loads(), 2);
}

// Every outcome but an early close gives one value and completes, which takes the request's
// handlers off the service. An early close gives neither a value nor a completion. The reports
// carry the placement passed to ShowRewarded, not the one the service names in its event.
TEST_F(AdsWrapperTest, ARewardedVideoAnswersItsRequestOnce) {
    using Script = void (*)(sdk::AdEvents&);
    struct Case {
        const char* Name;
        bool Available;
        Script Then;  // what the service does after the show
        std::optional<bool> Value;
        bool Completed;
        const char* Log;
        std::vector<std::string> Social;
    };
    const std::string show = "RV AdUnit=RV Action=Show Placement=PrizeChest2";
    const Case cases[] = {
        {"no video",
         false,
         nullptr,
         false,
         true,
         "No rewarded video",
         {"RV AdUnit=RV Action=Failed Reason=Rewarded video is not ready Placement=PrizeChest2"}},
        {"watched to the reward",
         true,
         [](sdk::AdEvents& on) { on.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement()); },
         true,
         true,
         "Receive award: DefaultRewardedVideo",
         {show, "RV AdUnit=RV Action=AwardReceived Placement=PrizeChest2"}},
        {"failed to show",
         true,
         [](sdk::AdEvents& on) {
             on.RewardedVideoShowFailed.Invoke(sdk::AdError{524, "Show failed"});
         },
         false,
         true,
         "Rewarded failed: 524 Reason: 524 : Show failed",
         {show, "RV AdUnit=RV Action=Failed Reason=524 : Show failed Placement=PrizeChest2"}},
        {"closed early",
         true,
         [](sdk::AdEvents& on) {
             on.RewardedVideoStarted.Invoke();
             on.RewardedVideoClosed.Invoke();
         },
         std::nullopt,
         false,
         "Start rewarded video",
         {show}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        StartAds();
        Net->RewardedAvailable = c.Available;
        const size_t rewardedHandlers = Net->Events.RewardedVideoRewarded.ListenerCount();

        std::optional<bool> value;
        bool valueInsideSubscribe = false, completed = false, returned = false;
        engine::Subscription sub = Ads->ShowRewarded("PrizeChest2")
                                       .Subscribe(
                                           [&](bool v) {
                                               value = v;
                                               // returned is set only once Subscribe is back, so an
                                               // answer given inside the call is told apart from
                                               // one brought by a later event.
                                               valueInsideSubscribe = !returned;
                                           },
                                           [](const std::string&) {}, [&] { completed = true; });
        returned = true;
        if (c.Then) c.Then(Net->Events);
        Wait(0.25);

        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(completed, c.Completed);
        if (!c.Available) {
            EXPECT_TRUE(valueInsideSubscribe) << "false arrives before Subscribe returns";
        }
        EXPECT_TRUE(Logged(c.Log)) << c.Log;
        EXPECT_EQ(SocialSent(), c.Social);
        EXPECT_EQ(Net->Counts().RewardedShows, c.Available ? 1 : 0);
        // Answered, the request's handlers are off the service; unanswered, they wait for the next one.
        EXPECT_EQ(Net->Events.RewardedVideoRewarded.ListenerCount() - rewardedHandlers, c.Completed ? 0u : 1u);
    }
}

// The request left open by the first video keeps its handlers after the close; the next
// ShowRewarded takes them off. The reward event then finds only the second request, which answers
// and leaves, bringing the handler count back to where it began.
TEST_F(AdsWrapperTest, AVideoClosedEarlyNeverReceivesALaterVideosReward) {
    StartAds();
    Net->RewardedAvailable = true;
    const size_t handlers = Net->Events.RewardedVideoRewarded.ListenerCount();
    std::vector<std::string> answers;
    Ads->ShowRewarded("UnlockScreen").Subscribe([&](bool v) {
        answers.push_back(std::string("first ") + (v ? "yes" : "no"));
    });
    Net->Events.RewardedVideoClosed.Invoke();  // no reward
    Ads->ShowRewarded("UnlockScreen").Subscribe([&](bool v) {
        answers.push_back(std::string("second ") + (v ? "yes" : "no"));
    });
    Net->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement());
    EXPECT_EQ(answers, std::vector<std::string>{"second yes"});
    EXPECT_EQ(Net->Events.RewardedVideoRewarded.ListenerCount(), handlers);
    // A third video's answer reaches nobody of the two.
    Net->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement());
    EXPECT_EQ(answers.size(), 1u);
}

// The first report comes from the show and has the placement given by the game. The click adds
// another Show report, this time with the ad unit and placement taken from the data in the
// service's event.
TEST_F(AdsWrapperTest, AClickOnARewardedVideoIsASecondStartReportUnderTheRewardName) {
    StartAds();
    Net->RewardedAvailable = true;
    Ads->ShowRewarded("DoubleCoinReward").Subscribe([](bool) {});
    Net->Events.RewardedVideoClicked.Invoke(testing_ads::FakeAdMediation::Placement());
    EXPECT_EQ(SocialSent(), (std::vector<std::string>{"RV AdUnit=RV Action=Show Placement=DoubleCoinReward",
                                                      "RV AdUnit=Coins Action=Show Placement=DefaultRewardedVideo"}));
    EXPECT_EQ(Reported("RewardedVideoStartShow"), 2);
}

TEST_F(AdsWrapperTest, FullScreenAdsMuteTheGameUntilTheyClose) {
    using Event = void (*)(sdk::AdEvents&);
    struct Case {
        const char* Name;
        Event Open, Close;
        bool MusicOn;
    };
    const Event shown = [](sdk::AdEvents& on) { on.InterstitialShown.Invoke(); };
    const Event closed = [](sdk::AdEvents& on) { on.InterstitialClosed.Invoke(); };
    const Event started = [](sdk::AdEvents& on) { on.RewardedVideoStarted.Invoke(); };
    const Event videoClosed = [](sdk::AdEvents& on) { on.RewardedVideoClosed.Invoke(); };
    const Case cases[] = {{"interstitial, sound on", shown, closed, true},
                          {"interstitial, sound off", shown, closed, false},
                          {"rewarded video, sound on", started, videoClosed, true},
                          {"rewarded video, sound off", started, videoClosed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        StartAds();
        game::Progress::SetMusicOn(c.MusicOn);
        // Neither 0 nor 1, so both changes are visible: opening mutes to 0, and closing sets 1 or
        // 0 by the music setting; it doesn't bring 0.5 back.
        engine::AudioListener::SetVolume(0.5f);
        c.Open(Net->Events);
        EXPECT_EQ(engine::AudioListener::GetVolume(), 0.5f) << "posted: not inside the service's call";
        engine::MainThreadDispatcher::RunTurn();
        EXPECT_EQ(engine::AudioListener::GetVolume(), 0.0f);
        c.Close(Net->Events);
        EXPECT_EQ(engine::AudioListener::GetVolume(), 0.0f);
        engine::MainThreadDispatcher::RunTurn();
        EXPECT_EQ(engine::AudioListener::GetVolume(), c.MusicOn ? 1.0f : 0.0f);
    }
    // An interstitial is reported when it closes, not when it opened, and the next one is asked for.
    EXPECT_TRUE(SocialSent().empty());
    shown(Net->Events);
    engine::MainThreadDispatcher::RunTurn();
    EXPECT_TRUE(SocialSent().empty());
    closed(Net->Events);
    engine::MainThreadDispatcher::RunTurn();
    // The show is reported first, then the request for the next ad, which goes out at once because
    // nothing was requested before on this fresh service.
    EXPECT_EQ(SocialSent(), (std::vector<std::string>{"Interstitial AdUnit=Interstitial Action=Show", kRequest}));
    EXPECT_EQ(Net->Calls, std::vector<std::string>{"load"});
}

// An interstitial failure leads to a request under the same 10 s pacing as any other. The load
// failure at 0 s sends one at once; the show failure at 1 s has to wait until 10 s.
TEST_F(AdsWrapperTest, FailuresAreReportedAndAskedForAgain) {
    StartAds();
    Net->Events.BannerLoaded.Invoke();
    EXPECT_TRUE(Logged("Banner loaded"));

    // Banner: reported with its reason before its action, and loaded again at once.
    Net->Events.BannerLoadFailed.Invoke(sdk::AdError{509, "No fill"});
    EXPECT_TRUE(Logged("Ad failed. Reason:509 : No fill"));
    Net->Events.BannerClicked.Invoke();
    EXPECT_EQ(Net->Calls, (std::vector<std::string>{"banner", "banner"}));

    // Interstitial: reported, then a paced request (the second failure a second later waits).
    Net->Events.InterstitialLoadFailed.Invoke(sdk::AdError{520, "Load failed"});
    Wait(1);
    Net->Events.InterstitialShowFailed.Invoke(sdk::AdError{524, "Show failed"});
    EXPECT_EQ(Net->Calls, (std::vector<std::string>{"banner", "banner", "load"}));
    // The second interstitial failure adds its own report but no request line, since its request
    // is still waiting and is reported only when sent.
    EXPECT_EQ(SocialSent(), (std::vector<std::string>{
                                "Banner AdUnit=Banner Reason=509 : No fill Action=Failed",
                                "Banner AdUnit=Banner Action=Clicked",
                                "Interstitial AdUnit=Interstitial Action=Failed Reason=520 : Load failed",
                                kRequest,
                                "Interstitial AdUnit=Interstitial Action=Failed Reason=524 : Show failed",
                            }));
    Wait(9.25);  // 10 s after the first request, and the turn after
    EXPECT_EQ(Loads(), 2);
}

TEST_F(AdsWrapperTest, InitChecksTheIntegrationStartsWithTheKeyThenListens) {
    // Built by hand instead of through StartAds, so the handlers can be counted before Init and
    // the calls made by Init itself can be read.
    Ads = std::make_unique<game::AdsWrapper>(testing_ads::MakeFake(Net));
    sdk::AdEvents& on = Net->Events;
    // The order matters: the loop below raises the first eleven entries, the events Init listens
    // to, and leaves the last two, which each rewarded request attaches for itself. A new event
    // belongs on its own side of that line, with the loop bound changed to match.
    auto counts = [&on] {
        return std::vector<size_t>{
            on.RewardedVideoClicked.ListenerCount(),   on.RewardedVideoAvailabilityChanged.ListenerCount(),
            on.RewardedVideoClosed.ListenerCount(),    on.RewardedVideoStarted.ListenerCount(),
            on.BannerLoaded.ListenerCount(),           on.BannerLoadFailed.ListenerCount(),
            on.BannerClicked.ListenerCount(),          on.InterstitialLoadFailed.ListenerCount(),
            on.InterstitialShown.ListenerCount(),      on.InterstitialShowFailed.ListenerCount(),
            on.InterstitialClosed.ListenerCount(),     on.RewardedVideoRewarded.ListenerCount(),
            on.RewardedVideoShowFailed.ListenerCount()};
    };
    std::vector<size_t> expected = counts();
    for (size_t i = 0; i < 11; ++i) ++expected[i];  // the per-request pair is attached by each request
    Ads->Init();
    EXPECT_EQ(Net->Calls, (std::vector<std::string>{"validate", "init"}));
    EXPECT_EQ(Net->AppKey, "1a2b3c4d");
    EXPECT_EQ(counts(), expected);
    EXPECT_TRUE(Net->Events.RewardedVideoAvailabilityChanged.ListenerCount() > 0);
    // Losing availability reports nothing; only the change to true is sent as Loaded.
    Net->Events.RewardedVideoAvailabilityChanged.Invoke(false);
    Net->Events.RewardedVideoAvailabilityChanged.Invoke(true);
    EXPECT_EQ(SocialSent(), std::vector<std::string>{"RV AdUnit=RV Action=Loaded"});
}

// Leaves one of each kind of pending work when the wrapper goes: an unanswered video, a postponed
// request on its timer, and a mute posted to the main thread. None of them may reach the destroyed
// wrapper.
TEST_F(AdsWrapperTest, AWrapperThatGoesLeavesNothingBehindToRun) {
    StartAds();
    Net->RewardedAvailable = true;
    bool answered = false;
    Ads->ShowRewarded("PrizeChest0").Subscribe([&](bool) { answered = true; });  // left waiting
    Ads->RequestInterstitial();
    Wait(1);
    Ads->RequestInterstitial();              // a postponed request on a timer
    Net->Events.InterstitialShown.Invoke();  // posted work
    Ads.reset();
    // Runs past the 10 s at which the postponed request was due, so a timer still alive would have
    // fired by now.
    Wait(20);
    EXPECT_FALSE(answered);
    EXPECT_EQ(engine::MainThreadDispatcher::PendingCount(), 0u);
}

}  // namespace
}  // namespace services_test
