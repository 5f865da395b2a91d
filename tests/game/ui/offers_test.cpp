// The two offers, the systems that carry the extra-cube offer into the level, and the rules that
// open the offer screens, over the screen root built in code and the state machine.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ecs/systems.h"
#include "game/level/state.h"
#include "game/ui/screen_flows.h"
#include "screens_fixture.h"

namespace ui_test {
namespace {

using game::Progress;
using game::States;

// Shows the offers directly through Show, without entering a run state first, so each test decides
// when an offer opens and how much game time passes.
class OffersTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Data.Level = 2;  // a level that shows interstitials: an attempt would be seen
        Progress::SetCurrentLevel(2);
    }
    // Raises the network's reward event by hand, so a test can pick the moment the reward arrives,
    // even when no video is running.
    void Reward() { Network->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement()); }
};

TEST_F(OffersTest, BothOffersShowTheirDeclineButtonOnlyAfterThreeSeconds) {
    struct Case {
        game::Screen* Offer;
        engine::Button* NoThanks;
    };
    const Case cases[] = {{Unlock, Unlock->NoThanks.Get()}, {Cubes, Cubes->NoThanks.Get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Offer->GetSceneObject().Name);
        c.Offer->Show(true);
        Frames(1);
        EXPECT_FALSE(Shown(c.NoThanks));
        // Stops short of the three seconds; the 0.25 s that follow bring the total to at least
        // 3.05 s, just past them.
        FramesFor(2.8f, 0.05f);
        EXPECT_FALSE(Shown(c.NoThanks));
        FramesFor(0.25f, 0.05f);
        EXPECT_TRUE(Shown(c.NoThanks));
        // Shown again: the wait starts over.
        c.Offer->Show(true);
        // More than three seconds have passed since the first Show, so a wait that merely carried
        // on would already have the button up here. Counted from the second Show, 2.5 s is too
        // early and 2.5 + 0.6 = 3.1 s is enough.
        FramesFor(2.5f, 0.05f);
        EXPECT_FALSE(Shown(c.NoThanks));
        FramesFor(0.6f, 0.05f);
        EXPECT_TRUE(Shown(c.NoThanks));
        c.Offer->Show(false);
    }
}

TEST_F(OffersTest, TheSkipOfferPassesTheLevelForAWatchedVideoAndDecliningPlaysItAgain) {
    struct Case {
        const char* What;
        bool Receive;                // the video button, else NoThanks
        std::optional<bool> Answer;  // rewarded, failed to show, or closed early (none)
        std::vector<std::string> Loads;
        int StoredLevel;
    };
    const Case cases[] = {
        {"watched", true, true, {"LevelC"}, 3},  // level 3 is past the list: the last scene
        {"failed to show", true, false, {}, 2},
        {"closed early", true, {}, {}, 2},
        {"declined", false, {}, {"LevelC"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Loaded.clear();
        Progress::SetCurrentLevel(2);
        // Two losses on the level being offered give the streak a count of 2, so the check at the
        // end can tell a streak that was kept from one that was forgotten.
        game::LossStreak::Record(2);
        game::LossStreak::Record(2);
        Network->RewardedAvailable = true;
        Network->AnswerShows = c.Answer;
        Unlock->Show(true);
        // Past the three second wait, so that NoThanks is on screen to be tapped in the declined
        // case.
        FramesFor(3.1f);
        // Both counts are taken just before the tap and compared as differences, since the
        // placements of earlier cases stay in the log.
        const int interstitials = InterstitialAttempts();
        const size_t placements = RewardedPlacements().size();
        // A tap at the button's centre goes in by screen position, unlike the direct Click used in
        // the tests below, so the button also has to be reachable there.
        Tap(CentreOf(c.Receive ? *Unlock->ButtonReceive : *Unlock->NoThanks));
        Frames(1);
        EXPECT_EQ(Loaded, c.Loads);
        EXPECT_EQ(Progress::CurrentLevel(), c.StoredLevel);
        EXPECT_EQ(RewardedPlacements().size() - placements, c.Receive ? 1u : 0u);
        if (c.Receive) {
            EXPECT_EQ(RewardedPlacements().back(), "UnlockScreen");
        }
        // The level after a video asks for an interstitial, which the ad rules hold back so soon
        // after the video started; declining asks for none.
        EXPECT_EQ(InterstitialAttempts(), interstitials);
        EXPECT_EQ(Network->Counts().InterstitialShows, 0);
        // A passed level's losses are forgotten.
        EXPECT_EQ(game::LossStreak::Count(), c.StoredLevel == 3 ? 0 : 2);
        // ResetState leaves the loss streak alone, which the steps of the FlowTest below rely on.
        // Without the Clear, the two losses kept by one case would add to the two recorded by the
        // next.
        Root->ResetState();
        game::LossStreak::Clear();
    }
}

TEST_F(OffersTest, ExtraCubesComeAtTheirPaceAndTheOfferEndsOnce) {
    Config.AdditionalCubesAmount = 5;
    Network->RewardedAvailable = true;
    Cubes->Show(true);
    Frames(1);
    EXPECT_EQ(Cubes->_cubeAmount->Content, "+5<sprite=0>");
    Cubes->AddCubeButton->Click();
    EXPECT_FALSE(Cubes->AddCubeButton->Interactable);
    // A step of 1/64 s is an exact binary fraction, so the times measured below can be compared
    // for equality. Four such frames make the 1/16 s between cubes.
    FramesFor(1, 1.0f / 64);

    const double start = engine::Time::GameTime();
    Reward();
    // The first cube is due inside the reward call itself, before a frame has run, hence time 0.
    // Any other number of events at this point puts -1 in the list and fails the comparison below.
    std::vector<double> cubes{Events<game::AddNewCubeEvent>() == 1 ? 0.0 : -1.0};
    double ended = -1;
    // Bounded to 64 frames, one second, so an offer that never ends fails the test instead of
    // hanging it.
    for (int frame = 0; frame < 64 && ended < 0; ++frame) {
        Frames(1, 1.0f / 64);
        // One entry is added for each new event, so two cubes in the same frame would show up as
        // the same time twice.
        const double t = engine::Time::GameTime() - start;
        while (static_cast<int>(cubes.size()) < Events<game::AddNewCubeEvent>()) cubes.push_back(t);
        if (Events<game::StartFinalAnimation>() > 0) ended = t;
    }
    // With five cubes the last comes at 4/16 s, and the offer ends one interval later at 5/16 s,
    // not together with the last cube.
    EXPECT_EQ(cubes, (std::vector<double>{0, 1.0 / 16, 2.0 / 16, 3.0 / 16, 4.0 / 16}));
    EXPECT_EQ(ended, 5.0 / 16);
    EXPECT_FALSE(Shown(Cubes));
    // A further second shows that neither the end nor the cubes repeat. No system takes the events
    // away in this fixture, so the counts are totals.
    FramesFor(1);
    EXPECT_EQ(Events<game::StartFinalAnimation>(), 1);
    EXPECT_EQ(Events<game::AddNewCubeEvent>(), 5);
}

TEST_F(OffersTest, TheDeclineButtonGoesForGoodOnceTheRewardArrives) {
    struct Case {
        float RewardAt;  // game seconds after the offer showed
        bool ShownBefore;
    };
    // After 5 s the button had come and goes again at once; within 3 s it never comes.
    const Case cases[] = {{5.0f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RewardAt);
        Config.AdditionalCubesAmount = 40;  // 2.5 s of cubes
        Network->RewardedAvailable = true;
        Cubes->Show(true);
        Frames(1, 0.05f);
        Cubes->AddCubeButton->Click();
        // The frame after Show already used 0.05 s, so the reward lands RewardAt seconds after the
        // offer showed.
        FramesFor(c.RewardAt - 0.05f, 0.05f);
        EXPECT_EQ(Shown(Cubes->NoThanks.Get()), c.ShownBefore);
        Reward();
        EXPECT_FALSE(Shown(Cubes->NoThanks.Get()));
        // The limit is 100 x 0.05 = 5 s, twice what the cubes need. In the 1 s case the cubes run
        // until about 3.5 s after Show, so the moment the button would have appeared falls inside
        // this loop, and every frame is checked for it.
        for (int frame = 0; frame < 100 && Shown(Cubes); ++frame) {
            Frames(1, 0.05f);
            ASSERT_FALSE(Shown(Cubes->NoThanks.Get())) << "frame " << frame;
        }
        EXPECT_FALSE(Shown(Cubes));
        EXPECT_EQ(Events<game::StartFinalAnimation>(), 1);
        // The events would otherwise stay in the world and break the next case, which expects
        // exactly one end.
        World.DelAll<game::StartFinalAnimation>();
        World.DelAll<game::AddNewCubeEvent>();
    }
}

TEST_F(OffersTest, ARefusedVideoGivesTheButtonBackAndDecliningEndsTheOfferOnce) {
    struct Case {
        const char* What;
        bool Available;
        std::optional<bool> Answer;
        bool UsableAfter;
    };
    const Case cases[] = {
        {"no video", false, {}, true},
        {"failed to show", true, false, true},
        // Closed early the player declines instead: the button stays as it was.
        {"closed early", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Network->RewardedAvailable = c.Available;
        Network->AnswerShows = c.Answer;
        Cubes->Show(true);
        FramesFor(3.1f);
        Cubes->AddCubeButton->Click();
        EXPECT_EQ(Cubes->AddCubeButton->Interactable, c.UsableAfter);
        EXPECT_EQ(Events<game::AddNewCubeEvent>(), 0);
        // Declined (twice, quickly), then a late reward: one end, no cubes.
        Cubes->NoThanks->Click();
        // Calls the handler itself, so the second decline gets through whether or not the button
        // still takes clicks.
        Cubes->OnNoThanksClick();
        Reward();
        FramesFor(1);
        EXPECT_FALSE(Shown(Cubes));
        EXPECT_EQ(Events<game::StartFinalAnimation>(), 1);
        EXPECT_EQ(Events<game::AddNewCubeEvent>(), 0);
        World.DelAll<game::StartFinalAnimation>();
    }
}

// ---- the rules that open the offers ----

TEST(ScreenFlows, EveryNthLevelCountsLevelsFromOne) {
    struct Case {
        int Level;
        int Interval;
        bool Is;
    };
    // Level numbers start at zero, so the rule looks at Level + 1: level 2 is the third level and
    // matches an interval of 3, while level 3 is the fourth and does not. An interval of zero or
    // less never matches, nor does a negative level.
    const Case cases[] =
        {
            {0, 1, true},  {1, 1, true},   {2, 3, true},   {5, 3, true},
            {3, 3, false}, {0, 3, false},  {1, 2, true},   {2, 2, false},
            {4, 0, false}, {4, -5, false}, {-1, 1, false}, {INT_MAX, 1, true},  // the last level number does not wrap
        };
    for (const Case& c : cases)
        EXPECT_EQ(game::Helper::EveryNthLevel(c.Level, c.Interval), c.Is) << c.Level << " every " << c.Interval;
}

// Reaches the offers through the state machine and adds the systems that consume their events, so
// a test sees what an offer does to the run and not only which events it raises.
class FlowTest : public StateScreensTest {
protected:
    void SetUp() override {
        StateScreensTest::SetUp();
        // Starts hidden, so that finding it active later means the end of an offer turned it on.
        Run->ProgressRoot = &Obj("Progress", &Run->GetSceneObject());
        Run->ProgressRoot->SetActive(false);
        Player = World.NewEntity();
        // Get attaches the component when the entity lacks it; the call is made for that effect
        // and its result is dropped.
        Player.Get<game::PlayerRef>();
        Player.Get<game::Polar>() = {90, 3, 0};
    }
    void AddSystems(ecs::Systems& systems) override {
        StateScreensTest::AddSystems(systems);
        systems.Add(std::make_unique<game::AddNewCubeSystem>());
        systems.Add(std::make_unique<game::StartFinalAnimationSystem>());
    }

    ecs::Entity Player;
};

TEST_F(FlowTest, TheSkipOfferStandsInForTheLoseScreenOnceALevelIsLostOftenEnough) {
    Config.UnlockOfferLosses = 2;
    struct Step {
        int Level;
        States Ends;
        bool Offer;        // the skip offer, else the lose screen (for losses)
        // Set to 2, it has two state change events waiting in the same frame.
        int Requests = 1;  // how many times the run's end is asked for in its frame
    };
    // With a threshold of 2, the second loss in a row on a level brings the offer, and so does the
    // third. On level 5 the win between the losses clears the count, so the loss after it is a
    // first one again and the offer waits for one more.
    const Step steps[] = {
        {4, States::Lose, false},
        {4, States::Lose, true},
        {4, States::Lose, true},
        {5, States::Lose, false},  // another level counts afresh
        {5, States::Win, false},
        {5, States::Lose, false},
        {5, States::Lose, true},
        // A run ended by two things at once (the water and a wall) is one loss.
        {6, States::Lose, false, 2},
        {6, States::Lose, true, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.Level << " " << game::NameOf(s.Ends) << " x" << s.Requests);
        Root->ResetState();
        Data.Level = s.Level;
        Enter(States::BeforeStart);
        Enter(States::Playing);
        // Starts from 1 because Enter makes the last request itself: two requests mean one extra
        // event here.
        for (int r = 1; r < s.Requests; ++r) World.NewEntity().Get<game::ChangeStateEvent>().value = s.Ends;
        Enter(s.Ends);
        EXPECT_EQ(Shown(Unlock), s.Offer);
        EXPECT_EQ(Shown(Lose), s.Ends == States::Lose && !s.Offer);
    }
    // Two runs were lost on level 6 with two requests each, and the count is 2 rather than 4.
    EXPECT_EQ(game::DumpScreens()["LossStreak"], (nlohmann::json{{"Level", 6}, {"Count", 2}}));
    // Switched off, a lost level always gets the lose screen.
    Config.UnlockOfferLosses = 0;
    // The streak is already at the old threshold, so only the setting keeps the offer away here.
    Root->ResetState();
    Enter(States::Lose);
    EXPECT_TRUE(Shown(Lose));
    EXPECT_FALSE(Shown(Unlock));
}

TEST_F(FlowTest, TheExtraCubeOfferHoldsTheFinishAndItsCubesJoinTheKills) {
    Config.AdditionalCubeInterval = 3;
    Config.AdditionalCubesAmount = 4;
    Network->RewardedAvailable = true;
    Network->AnswerShows = true;
    struct Case {
        int Level;
        bool Offer;
        bool Watch;  // the video, else NoThanks
        int Kills;   // when the finale is asked for
    };
    // An interval of 3 picks levels 2 and 5, the third and sixth counted from one. Watching adds
    // the four cubes to the ten kills, giving 14; declining leaves 10.
    const Case cases[] = {{1, false, false, 10}, {2, true, true, 14}, {5, true, false, 10}, {6, false, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        Root->ResetState();
        // Both are put back to blank because a previous case may have shown the group and written
        // the text.
        Run->ProgressRoot->SetActive(false);
        Run->KilledCubes->SetText("");
        Data.Level = c.Level;
        Data.KilledCubes = 10;
        Enter(States::BeforeStart);
        Enter(States::Playing);
        Enter(States::FinalAnimation);
        EXPECT_EQ(Shown(Cubes), c.Offer);
        EXPECT_EQ(Data.FinaleOnHold, c.Offer);
        // The character waits at the line while the offer shows.
        EXPECT_EQ(Player.Has<game::Moving>(), !c.Offer);
        EXPECT_EQ(Events<game::CreateFinalAwardEvent>(), c.Offer ? 0 : 1);
        if (c.Offer) {
            Frames(1);
            if (c.Watch) {
                Cubes->AddCubeButton->Click();
            } else {
                FramesFor(3.1f);
                Cubes->NoThanks->Click();
            }
            // Each round needs both calls: Frames moves the offer along so that it raises its
            // events, and RunSystems lets the systems act on them. The loop stops at the finale's
            // event, or after 60 rounds if it never comes.
            for (int frame = 0; frame < 60 && Events<game::CreateFinalAwardEvent>() == 0; ++frame) {
                Frames(1);
                RunSystems();
            }
            EXPECT_FALSE(Shown(Cubes));
            EXPECT_FALSE(Data.FinaleOnHold);
            EXPECT_TRUE(Player.Has<game::Moving>());
            EXPECT_TRUE(Run->ProgressRoot->ActiveSelf());
            // The kill text is written when extra cubes are counted, so after a decline it is
            // still the blank set above.
            EXPECT_EQ(Run->KilledCubes->Content, c.Watch ? "<sprite=0>14" : "");
        }
        EXPECT_EQ(Events<game::CreateFinalAwardEvent>(), 1);
        EXPECT_EQ(Data.KilledCubes, c.Kills);
        // The systems remove the offer's events once handled; one left over would be counted again
        // on the next run.
        EXPECT_EQ(Events<game::StartFinalAnimation>() + Events<game::AddNewCubeEvent>(), 0);
        World.DelAll<game::CreateFinalAwardEvent>();
    }
}

TEST_F(FlowTest, TheOfferSystemsAloneCountCubesAndShowTheProgressGroup) {
    struct Case {
        int Kills;
        int Cubes;
        bool Ends;
        bool Held;
        int KillsAfter;
        bool Progress, Finale;
    };
    // The end of an offer shows the progress group in either case, but asks for the finale only
    // while the finish is on hold. In the last case cubes and end arrive together: 5 + 2 = 7 kills
    // are in place by the end of the same pass.
    const Case cases[] = {
        {0, 0, false, false, 0, false, false},
        {7, 3, false, false, 10, false, false},
        {INT_MAX - 1, 3, false, false, INT_MAX, false, false},  // held at the top
        {5, 0, true, false, 5, true, false},                    // an offer shown outside the finish
        {5, 2, true, true, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Kills << "+" << c.Cubes << " ends " << c.Ends);
        Run->ProgressRoot->SetActive(false);
        Data.State = c.Held ? States::FinalAnimation : States::Playing;
        Data.KilledCubes = c.Kills;
        Data.FinaleOnHold = c.Held;
        // The events are made by hand, with no offer screen involved, and a single pass of the
        // systems has to deal with all of them.
        for (int i = 0; i < c.Cubes; ++i) World.NewEntity().Get<game::AddNewCubeEvent>();
        if (c.Ends) World.NewEntity().Get<game::StartFinalAnimation>();
        RunSystems();
        EXPECT_EQ(Data.KilledCubes, c.KillsAfter);
        EXPECT_EQ(Run->ProgressRoot->ActiveSelf(), c.Progress);
        EXPECT_EQ(Events<game::CreateFinalAwardEvent>(), c.Finale ? 1 : 0);
        EXPECT_EQ(Events<game::AddNewCubeEvent>() + Events<game::StartFinalAnimation>(), 0);
        World.DelAll<game::CreateFinalAwardEvent>();
    }
}

TEST_F(FlowTest, TheChestsFollowTheWinScreenOfEveryFewLevelsAndOfTheMarkedOne) {
    Config.PrizeChestInterval = 4;
    struct Case {
        int Level;
        int Marked;  // Progress.NextChestLevel
        bool Chests;
    };
    // With an interval of 4 the chests follow levels 3 and 7, the fourth and eighth. Level 8 gets
    // them only when it is the marked one, and a mark further on, such as 5 at level 0, does
    // nothing yet. INT_MAX serves as a mark that none of these levels reaches.
    const Case cases[] = {
        {2, INT_MAX, false}, {3, INT_MAX, true}, {7, INT_MAX, true}, {8, INT_MAX, false}, {8, 8, true}, {0, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        Loaded.clear();
        Root->ResetState();
        Progress::SetNextChestLevel(c.Marked);
        Progress::SetCurrentLevel(c.Level);
        Data.Level = c.Level;
        Enter(States::Win);
        Frames(1);
        // Leaving the win screen has one of two results: the chests open and no scene is loaded
        // yet, or a scene load is requested at once.
        Win->NextLevel();
        Frames(1);
        EXPECT_EQ(Shown(Prizes), c.Chests);
        EXPECT_EQ(Shown(Win), !c.Chests);
        EXPECT_EQ(Loaded.empty(), c.Chests);
    }
}

}  // namespace
}  // namespace ui_test
