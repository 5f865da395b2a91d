#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ecs/systems.h"
#include "ecs/world.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_module.h"
#include "engine/core/build_flags.h"
#include "engine/core/lifecycle.h"
#include "game/level/state.h"
#include "game/services/level_loading.h"
#include "screens_fixture.h"

namespace ui_test {
namespace {

using game::Progress;
using game::States;

// ---- counters ----

TEST(CounterText, TheIconThenTheNumber) {
    struct Case {
        long long Value;
        const char* Text;
    };
    const Case cases[] = {
        {0, "<sprite=0>0"},
        {7, "<sprite=0>7"},
        {14, "<sprite=0>14"},
        {-3, "<sprite=0>-3"},
        {INT_MAX, "<sprite=0>2147483647"},
        {2LL * INT_MAX, "<sprite=0>4294967294"},  // a doubled balance at the top of the range
        {LLONG_MIN, "<sprite=0>-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(game::CounterText(c.Value), c.Text);
        engine::Text label;
        label.Content = "stale";
        game::SetCounter(label, c.Value);
        EXPECT_EQ(label.Content, c.Text);
    }
}

TEST(CounterText, AnUnchangedCountLeavesTheLabelAlone) {
    engine::Text label;
    game::SetCounter(label, 25);
    const char* storage = label.Content.data();
    const size_t capacity = label.Content.capacity();
    for (int frame = 0; frame < 3; ++frame) game::SetCounter(label, 25);
    EXPECT_EQ(label.Content.data(), storage);
    EXPECT_EQ(label.Content.capacity(), capacity);
    game::SetCounter(label, 30);
    EXPECT_EQ(label.Content, "<sprite=0>30");
    // An unset label reference is a designer's gap, not a crash.
    game::SetCounter(engine::Ref<engine::Text>{}, 5);
}

// ---- the settings switch ----

class SwitchToggleTest : public ScreensTest {};

TEST_F(SwitchToggleTest, EverySetShowsThePictureAndReportsTheValue) {
    struct Case {
        bool Start;
        bool Set;
    };
    const Case cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Start << " -> " << c.Set);
        game::SwitchToggle& toggle = *Settings->SoundsToggle;
        toggle.onValueChanged.RemoveAllListeners();
        toggle.isOn(c.Start);
        std::vector<bool> reported;
        toggle.onValueChanged.AddListener([&](bool v) { reported.push_back(v); });
        toggle.isOn(c.Set);
        EXPECT_EQ(toggle.isOn(), c.Set);
        EXPECT_EQ(toggle.Icon->Sprite.Picture, c.Set ? "on" : "off");
        // Reported even when the value stayed the same.
        EXPECT_EQ(reported, std::vector<bool>{c.Set});
    }
}

TEST_F(SwitchToggleTest, ATapFlipsItAndADisabledSwitchIgnoresTaps) {
    Settings->Show(true);
    Frames(2);
    game::SwitchToggle& toggle = *Settings->InvertToggle;
    toggle.isOn(false);
    const glm::vec2 centre = CentreOf(toggle);
    struct Step {
        bool Interactable;
        bool After;
    };
    const Step steps[] = {{true, true}, {true, false}, {false, false}, {true, true}};
    for (const Step& s : steps) {
        toggle.Interactable = s.Interactable;
        Tap(centre);
        EXPECT_EQ(toggle.isOn(), s.After);
        EXPECT_EQ(toggle.Icon->Sprite.Picture, s.After ? "on" : "off");
    }
}

// ---- the root ----

class RootTest : public ScreensTest {};

TEST_F(RootTest, ResetHidesTheRunScreensAndKeepsTheOthers) {
    std::vector<game::Screen*> all = {Lose,
                                      Win,
                                      Run,
                                      Menu,
                                      Settings,
                                      Root->UnlockScreen.Get(),
                                      Root->ThreePrizeScreen.Get(),
                                      Root->DebugScreen.Get(),
                                      Root->SkinScreen.Get(),
                                      Root->AdditionalCubeScreen.Get()};
    for (game::Screen* s : all) s->GetSceneObject().SetActive(true);
    Root->ResetState();
    struct Case {
        game::Screen* Screen;
        bool Shown;
    };
    const Case cases[] = {
        {Lose, false},
        {Win, false},
        {Run, false},
        {Menu, false},
        {Settings, false},
        {Root->UnlockScreen.Get(), false},
        {Root->ThreePrizeScreen.Get(), false},
        // The tuning, skin and extra-cube screens keep their state across levels.
        {Root->DebugScreen.Get(), true},
        {Root->SkinScreen.Get(), true},
        {Root->AdditionalCubeScreen.Get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Screen->GetSceneObject().Name);
        EXPECT_EQ(c.Screen->GetSceneObject().ActiveSelf(), c.Shown);
    }
}

TEST_F(RootTest, TheRootSurvivesLevelLoads) {
    Frames(1);
    Progress::SetCurrentLevel(1);
    game::Helper::LoadLevel(false);
    Frames(2);
    ASSERT_EQ(Loaded, std::vector<std::string>{"LevelB"});
    EXPECT_TRUE(engine::Services::Get<game::UI>() == Root);
    EXPECT_EQ(Root->GetSceneObject().GetScene(), &engine::Runtime::Get().PersistentScene());
    EXPECT_TRUE(Root->MenuScreen);
}

TEST_F(RootTest, OneShotSoundsOnlyWithSoundOn) {
    auto audio = engine::AudioModule::Create(/*headless=*/true);
    engine::AudioClip clip;
    engine::AudioSource& source = Root->GetSceneObject().AddComponent<engine::AudioSource>();
    Root->AudioSource = &source;
    struct Case {
        bool SoundOn;
        bool HasSource;
        bool HasClip;
        int Shots;
    };
    const Case cases[] = {
        {true, true, true, 1},  {false, true, true, 0}, {true, true, false, 0},
        {true, false, true, 0}, {true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.SoundOn << c.HasSource << c.HasClip);
        Progress::SetMusicOn(c.SoundOn);
        Root->AudioSource = c.HasSource ? &source : nullptr;
        const uint64_t before = audio->ShotCount();
        Root->PlayOneShot(c.HasClip ? &clip : nullptr);
        EXPECT_EQ(audio->ShotCount() - before, static_cast<uint64_t>(c.Shots));
    }
}

// ---- the menu ----

class MenuTest : public ScreensTest {};

TEST_F(MenuTest, TheCoinLabelShowsTheStoredBalanceEveryTime) {
    const int balances[] = {0, 35, 70, INT_MAX};
    for (int balance : balances) {
        Progress::SetMoney(balance);
        Menu->Show(true);
        EXPECT_EQ(Menu->MoneyAmount->Content, game::CounterText(balance));
        Menu->Show(false);
    }
}

TEST_F(MenuTest, ButtonsOpenTheirScreensAndTheTuningButtonIsHidden) {
    engine::SetDevelopmentBuild(false);  // a release build
    Menu->Show(true);
    Frames(1);  // Start: the buttons are wired
    EXPECT_FALSE(Shown(Menu->DebugScreenButton.Get()));
    struct Case {
        engine::Button* Button;
        game::Screen* Opens;
        bool MenuStays;  // the settings panel opens over the menu; the collection takes its place
    };
    const Case cases[] = {{Menu->SettingsButton.Get(), Settings, true},
                          {Menu->SkinButton.Get(), Root->SkinScreen.Get(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button->GetSceneObject().Name);
        Menu->Show(true);
        c.Opens->GetSceneObject().SetActive(false);
        Tap(CentreOf(*c.Button));
        EXPECT_TRUE(c.Opens->GetSceneObject().ActiveSelf());
        EXPECT_EQ(Menu->GetSceneObject().ActiveSelf(), c.MenuStays);
        Frames(1);  // what is under the finger now: the panel or the collection, never the level
        EXPECT_TRUE(engine::EventSystem::IsPointerOverControl());
    }
    // A screen that is not built yet: the button does nothing but log.
    Root->SkinScreen = {};
    Menu->SkinButton->Click();
    EXPECT_TRUE(Loaded.empty());
}

// ---- screens by game state ----

TEST_F(StateScreensTest, EachStateShowsItsScreens) {
    struct Case {
        std::vector<States> Road;
        bool Menu, Run, Win, Lose;
        bool Pause;  // the run screen's pause control: only while a run is played
    };
    const Case cases[] = {
        {{States::BeforeStart}, true, false, false, false, false},
        {{States::BeforeStart, States::Playing}, false, true, false, false, true},
        {{States::BeforeStart, States::Playing, States::FinalAnimation}, false, true, false, false, false},
        {{States::BeforeStart, States::Playing, States::FinalAnimation, States::Win}, false, true, true, false, false},
        {{States::BeforeStart, States::Playing, States::Lose}, false, true, false, true, false},
        // Enemy contact during the finale: the lose screen comes on top of the win screen.
        {{States::BeforeStart, States::Playing, States::FinalAnimation, States::Win, States::Lose},
         false,
         true,
         true,
         true,
         false},
        // The next level's run has it again.
        {{States::BeforeStart, States::Playing}, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Road.back()));
        Root->ResetState();
        for (States s : c.Road) Enter(s);
        EXPECT_EQ(Shown(Menu), c.Menu);
        EXPECT_EQ(Shown(Run), c.Run);
        EXPECT_EQ(Shown(Win), c.Win);
        EXPECT_EQ(Shown(Lose), c.Lose);
        EXPECT_EQ(Run->PauseButton->GetSceneObject().ActiveInHierarchy(), c.Pause);
        EXPECT_FALSE(Shown(Settings));
        // The end-of-run dump says the same.
        const nlohmann::json dump = game::DumpScreens();
        EXPECT_EQ(dump["MenuScreen"]["Shown"], c.Menu);
        EXPECT_EQ(dump["GameScreen"]["Shown"], c.Run);
        EXPECT_EQ(dump["WinScreen"]["Shown"], c.Win);
        EXPECT_EQ(dump["LoseScreen"]["Shown"], c.Lose);
        if (c.Run) {
            EXPECT_EQ(dump["GameScreen"]["PauseButton"], c.Pause);
        }
    }
}

TEST_F(StateScreensTest, WinShowsTheDoubleCoinGroupOnEveryThirdLevelWithBothLabels) {
    struct Case {
        int Level;
        int Money;
        bool Double;
        const char* DoubleLabel;
        const char* CoinLabel;
    };
    const Case cases[] = {
        {0, 7, true, "<sprite=0>14", "<sprite=0>7"},
        {1, 7, false, "<sprite=0>14", "<sprite=0>7"},
        {2, 0, false, "<sprite=0>0", "<sprite=0>0"},
        {3, 25, true, "<sprite=0>50", "<sprite=0>25"},
        {4, 1, false, "<sprite=0>2", "<sprite=0>1"},
        {5, 1, false, "<sprite=0>2", "<sprite=0>1"},
        {6, 40, true, "<sprite=0>80", "<sprite=0>40"},
        {9, INT_MAX, true, "<sprite=0>4294967294", "<sprite=0>2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        Root->ResetState();
        Progress::SetMoney(100);
        Progress::SetCurrentLevel(c.Level);
        Data.Level = c.Level;
        Data.Money = c.Money;
        Enter(States::Win);
        EXPECT_EQ(Shown(Win), true);
        EXPECT_EQ(Win->DoubleCoinsRoot->ActiveSelf(), c.Double);
        EXPECT_EQ(Win->NormalRoot->ActiveSelf(), !c.Double);
        EXPECT_EQ(Win->DoubleCoinLabel->Content, c.DoubleLabel);
        EXPECT_EQ(Win->CoinLabel->Content, c.CoinLabel);
        const nlohmann::json dump = game::DumpScreens()["WinScreen"];
        EXPECT_EQ(dump["DoubleCoinsRoot"], c.Double);
        EXPECT_EQ(dump["DoubleCoinLabel"], c.DoubleLabel);
        EXPECT_EQ(Progress::Money(), game::SaturatingAdd(100, c.Money));
        EXPECT_EQ(Progress::CurrentLevel(), c.Level + 1);
    }
}

// The win that ends a finale comes the frame the figure lands on its zone: the win counts at once,
// and the panel waits a beat so the landing is seen. A win without a landing (the development key)
// shows the panel at once.
TEST_F(StateScreensTest, AFinaleWinShowsThePanelABeatAfterTheLanding) {
    struct Case {
        const char* Name;
        std::vector<States> Road;
        float Delay;  // Configuration.WinScreenDelay
        bool Held;
    };
    const Case cases[] = {
        {"landing", {States::BeforeStart, States::Playing, States::FinalAnimation, States::Win}, 0.8f, true},
        {"landing, no beat set", {States::BeforeStart, States::Playing, States::FinalAnimation, States::Win}, 0, false},
        {"development key", {States::BeforeStart, States::Playing, States::Win}, 0.8f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Root->ResetState();
        Config.WinScreenDelay = c.Delay;
        Progress::SetMoney(100);
        Progress::SetCurrentLevel(0);
        Data.Level = 0;  // the double-coin offer, with its decline control that comes later
        Data.Money = 7;
        for (States s : c.Road) {
            // The run's counter as the landing finds it: the award is not in it yet.
            if (s == States::Win) Root->ShowMoney(3);
            Enter(s);
        }
        // Counted the moment the figure lands, whatever the screen shows; the run's counter takes the
        // award in as it lands.
        EXPECT_EQ(Progress::Money(), 107);
        EXPECT_EQ(Progress::CurrentLevel(), 1);
        EXPECT_EQ(Run->Amount->Content, c.Road.rbegin()[1] == States::FinalAnimation ? "<sprite=0>7" : "<sprite=0>3");
        EXPECT_TRUE(Shown(Win));
        EXPECT_EQ(Win->ContentShown(), !c.Held);
        if (!c.Held) continue;

        // Nothing of the panel can be pressed, nor left with the back key, before it is in sight.
        FramesFor(0.7f);
        EXPECT_FALSE(Win->ContentShown());
        Root->Back();
        Tap({540, 1260});  // where the double-coin button will be
        Frames(1);
        EXPECT_TRUE(Loaded.empty());
        EXPECT_EQ(Network->Counts().RewardedShows, 0);
        FramesFor(0.1f);
        ASSERT_TRUE(Win->ContentShown());
        EXPECT_EQ(Win->CoinLabel->Content, "<sprite=0>7");
        EXPECT_EQ(Win->DoubleCoinLabel->Content, "<sprite=0>14");
        // The decline control takes its three seconds from when the panel came.
        FramesFor(2.9f);
        EXPECT_FALSE(Shown(Win->NoThanksButton.Get()));
        FramesFor(0.2f);
        EXPECT_TRUE(Shown(Win->NoThanksButton.Get()));
        // A later showing of its own is in sight at once.
        Win->Show(false);
        Win->Show(true);
        EXPECT_TRUE(Win->ContentShown());
    }
}

// ---- win and lose buttons ----

class LeaveTest : public ScreensTest {
protected:
    // A level that shows interstitials, so every attempt the buttons make reaches the network.
    void SetUp() override {
        ScreensTest::SetUp();
        Data.Level = 2;
    }
    // The win screen as the state machine leaves it: stored balance already holding the run's coins,
    // stored level advanced, the wanted group shown and the buttons wired.
    void ShowWin(bool doubleOffer) {
        Progress::SetMoney(107);
        Progress::SetCurrentLevel(1);
        Data.Money = 7;
        Win->Show(true);
        Win->DoubleCoinsRoot->SetActive(doubleOffer);
        Win->NormalRoot->SetActive(!doubleOffer);
        FramesFor(game::WinScreen::NoThanksDelay);
    }
};

TEST_F(LeaveTest, WinButtonsLoadTheNextLevel) {
    struct Case {
        const char* Name;
        bool DoubleOffer;
        std::optional<bool> Answer;  // for the double-coin button: a video that rewards, or fails to show
        int Presses;                 // on consecutive frames, before the load lands
        bool Loads;
        int Interstitials;
        int Money;
    };
    const Case cases[] = {
        {"NextButton", false, {}, 1, true, 1, 107},
        {"NextButton", false, {}, 3, true, 1, 107},
        {"NoThanksButton", true, {}, 1, true, 1, 107},
        {"DoubleCoinRewardButton", true, true, 1, true, 0, 114},
        {"DoubleCoinRewardButton", true, true, 3, true, 0, 114},
        // A refused ad grants nothing and loads nothing; the player may press again.
        {"DoubleCoinRewardButton", true, false, 2, false, 0, 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Name << " x" << c.Presses);
        Loaded.clear();
        Network->RewardedAvailable = true;
        Network->AnswerShows = c.Answer;
        const size_t placementsBefore = RewardedPlacements().size();
        ShowWin(c.DoubleOffer);
        engine::Button* button = c.Name == std::string("NextButton")       ? Win->NextButton.Get()
                                 : c.Name == std::string("NoThanksButton") ? Win->NoThanksButton.Get()
                                                                           : Win->DoubleCoinRewardButton.Get();
        const int interstitialsBefore = InterstitialAttempts();
        for (int i = 0; i < c.Presses; ++i) Tap(CentreOf(*button));
        Frames(1);
        EXPECT_EQ(Loaded, c.Loads ? std::vector<std::string>{"LevelB"} : std::vector<std::string>{});
        EXPECT_EQ(InterstitialAttempts() - interstitialsBefore, c.Interstitials);
        EXPECT_EQ(Progress::Money(), c.Money);
        if (c.Answer) {
            // Once granted the screen is leaving: later presses ask for no more videos.
            const size_t requests = *c.Answer ? 1 : static_cast<size_t>(c.Presses);
            const std::vector<std::string> placements = RewardedPlacements();
            EXPECT_EQ(
                std::vector<std::string>(placements.begin() + static_cast<long>(placementsBefore), placements.end()),
                std::vector<std::string>(requests, "DoubleCoinReward"));
        }
        Root->ResetState();
    }
}

TEST_F(LeaveTest, AGrantedDoubleThenNoThanksGrantsAndLoadsOnce) {
    Network->RewardedAvailable = true;
    Network->AnswerShows = true;
    ShowWin(true);
    Win->DoubleCoins();
    Win->NextLevel();
    Frames(1);
    EXPECT_EQ(Loaded, std::vector<std::string>{"LevelB"});
    EXPECT_EQ(InterstitialAttempts(), 0);
    EXPECT_EQ(Progress::Money(), 114);
}

TEST_F(LeaveTest, OnlyTheLatestRewardedRequestCounts) {
    Network->RewardedAvailable = true;
    ShowWin(true);
    // The first video was closed early (no answer); the player asks again and earns the second,
    // which rewards once.
    Win->DoubleCoins();
    Win->DoubleCoins();
    ASSERT_EQ(Network->Counts().RewardedShows, 2);
    EXPECT_EQ(Progress::Money(), 107);
    Network->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement());
    Frames(1);
    EXPECT_EQ(Progress::Money(), 114);
    EXPECT_EQ(Loaded, std::vector<std::string>{"LevelB"});
}

TEST_F(LeaveTest, AnAnswerAfterTheScreenWasLeftGrantsNothing) {
    Network->RewardedAvailable = true;
    ShowWin(true);
    Win->DoubleCoins();
    ASSERT_EQ(Network->Counts().RewardedShows, 1);
    Root->ResetState();  // the next level started
    Network->Events.RewardedVideoRewarded.Invoke(testing_ads::FakeAdMediation::Placement());
    Frames(1);
    EXPECT_EQ(Progress::Money(), 107);
    EXPECT_TRUE(Loaded.empty());
}

TEST_F(LeaveTest, NoThanksComesAfterThreeSecondsOfGameTime) {
    Win->Show(true);
    Win->DoubleCoinsRoot->SetActive(true);
    Frames(1);
    struct Step {
        float Seconds;  // game time to let pass
        bool Shown;
    };
    const Step steps[] = {{0.5f, false}, {2.0f, false}, {0.4f, false}, {0.2f, true}};
    for (const Step& s : steps) {
        FramesFor(s.Seconds, 0.05f);
        EXPECT_EQ(Shown(Win->NoThanksButton.Get()), s.Shown) << engine::Time::GameTime();
    }
    // Shown again (a second Win): the wait starts over.
    Win->Show(true);
    Frames(1);
    EXPECT_FALSE(Shown(Win->NoThanksButton.Get()));
    FramesFor(2.5f, 0.05f);
    EXPECT_FALSE(Shown(Win->NoThanksButton.Get()));
    FramesFor(0.6f, 0.05f);
    EXPECT_TRUE(Shown(Win->NoThanksButton.Get()));
}

TEST_F(LeaveTest, RestartReloadsTheSameLevelOnce) {
    struct Case {
        int StoredLevel;
        const char* Scene;
        int Presses;
    };
    const Case cases[] = {{0, "LevelA", 1}, {2, "LevelC", 1}, {2, "LevelC", 3}, {7, "LevelC", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.StoredLevel);
        Loaded.clear();
        Progress::SetCurrentLevel(c.StoredLevel);
        Lose->Show(true);
        Frames(1);
        const int interstitialsBefore = InterstitialAttempts();
        for (int i = 0; i < c.Presses; ++i) Tap(CentreOf(*Lose->RestartButton));
        Frames(1);
        EXPECT_EQ(Loaded, std::vector<std::string>{c.Scene});
        EXPECT_EQ(InterstitialAttempts() - interstitialsBefore, 1);
        EXPECT_EQ(Progress::CurrentLevel(), c.StoredLevel);
        Root->ResetState();
    }
}

// One frame with the back key pressed in it; let go after it.
void PressBack() {
    auto& in = engine::Input::Current();
    in.NextFrame();
    in.KeyPressed(engine::Key::Escape);
    engine::Runtime::Get().Frame(1.0f / 60);
    in.KeyReleased(engine::Key::Escape);
}

// The back key on the win and lose screens does what a button in sight does and nothing else: the
// double-coin offer is never skipped before its NO, THANKS shows.
TEST_F(LeaveTest, TheBackKeyOnTheWinAndLoseScreensGoesOnlyWhereAButtonInSightGoes) {
    struct Case {
        const char* What;
        States State;
        bool DoubleOffer;   // the win screen's group
        float After;        // game seconds between the screen showing and the key
        const char* Loads;  // nullptr: nothing loads and the screen stays
    };
    const Case cases[] = {
        {"NEXT at once", States::Win, false, 0, "LevelB"},
        {"the double offer at once", States::Win, true, 0, nullptr},
        {"the double offer before NO, THANKS", States::Win, true, 2.9f, nullptr},
        {"the double offer with NO, THANKS", States::Win, true, 3.1f, "LevelB"},
        {"RESTART at once", States::Lose, false, 0, "LevelC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Loaded.clear();
        Progress::SetMoney(107);
        Progress::SetCurrentLevel(c.State == States::Win ? 1 : 2);
        Data.Money = 7;
        Data.State = c.State;
        game::Screen* screen = c.State == States::Win ? static_cast<game::Screen*>(Win) : Lose;
        screen->Show(true);
        Win->DoubleCoinsRoot->SetActive(c.DoubleOffer);
        Win->NormalRoot->SetActive(!c.DoubleOffer);
        Frames(1);
        FramesFor(c.After, 0.05f);
        const int interstitials = InterstitialAttempts();
        PressBack();
        Frames(1);
        EXPECT_EQ(Loaded, c.Loads ? std::vector<std::string>{c.Loads} : std::vector<std::string>{});
        EXPECT_EQ(InterstitialAttempts() - interstitials, c.Loads ? 1 : 0);
        EXPECT_EQ(Shown(screen), true) << "the level's reset hides it, not the key";
        EXPECT_TRUE(RewardedPlacements().empty()) << "the key never asks for a video";
        EXPECT_EQ(Progress::Money(), 107);
        EXPECT_EQ(Progress::CurrentLevel(), c.State == States::Win ? 1 : 2);
        Root->ResetState();
    }
}

// ---- the pause screen ----

class PauseTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Data.Level = 2;
        Progress::SetCurrentLevel(2);
        Data.State = States::Playing;
        Run->Show(true);
        Frames(1);
    }
    // The level progression events sent since start-up, as "Status LevelN".
    static std::vector<std::string> Progressions() {
        std::vector<std::string> heard;
        for (const auto& line : sdk::EventJournal::Recent())
            if (line["service"] == "analytics" && line["event"] == "Progression")
                heard.push_back(line["status"].get<std::string>() + " " + line["progression"].get<std::string>());
        return heard;
    }
};

// Every run analytics heard start ends in a fail or a win, however the player leaves it: given up
// from the pause screen, it is a fail, and the level loads again from its start.
TEST_F(PauseTest, RestartingGivesTheRunUpAsAFailAndLoadsTheLevelAgain) {
    Tap(CentreOf(*Run->PauseButton));
    ASSERT_TRUE(Shown(Pause));
    EXPECT_TRUE(engine::Time::PausedByGame);
    const int interstitials = InterstitialAttempts();
    Tap(CentreOf(*Pause->RestartButton));
    Frames(1);
    EXPECT_EQ(Loaded, std::vector<std::string>{"LevelC"});
    EXPECT_EQ(Progressions(), std::vector<std::string>{"Fail Level2"});
    EXPECT_EQ(InterstitialAttempts(), interstitials) << "no interstitial for a run the player gave up";
    EXPECT_FALSE(engine::Time::PausedByGame);
}

// The pause control is for a run being played: it goes while its own screen is over the run, however
// that opened, and comes back (and pauses again) when the run resumes, however it resumed.
TEST_F(PauseTest, ThePauseControlGoesUnderItsScreenAndComesBackWithTheRun) {
    engine::Button& control = *Run->PauseButton;
    struct Way {
        const char* What;
        std::function<void()> Do;
    };
    const Way opens[] = {
        {"the pause control", [&] { Tap(CentreOf(control)); }},
        {"the back key", [] { PressBack(); }},
        {"the app losing the focus", [] { engine::Lifecycle::Notify(engine::AppEvent::FocusLost); }},
    };
    const Way closes[] = {
        {"RESUME", [&] { Tap(CentreOf(*Pause->ResumeButton)); }},
        {"the back key", [] { PressBack(); }},
    };
    for (const Way& open : opens) {
        for (const Way& close : closes) {
            SCOPED_TRACE(::testing::Message() << "opened by " << open.What << ", closed by " << close.What);
            open.Do();
            Frames(1);
            ASSERT_TRUE(Shown(Pause));
            EXPECT_FALSE(control.GetSceneObject().ActiveInHierarchy());
            EXPECT_EQ(game::DumpScreens()["GameScreen"]["PauseButton"], false);
            close.Do();
            Frames(1);
            ASSERT_FALSE(Shown(Pause));
            EXPECT_TRUE(control.GetSceneObject().ActiveInHierarchy());
            EXPECT_EQ(game::DumpScreens()["GameScreen"]["PauseButton"], true);
        }
    }
    // Back, it works as before.
    Tap(CentreOf(control));
    EXPECT_TRUE(Shown(Pause));
    Pause->Resume();
    // Closed on a run that is no longer played (the level loading under it), it stays gone.
    Pause->Show(true);
    Data.State = States::Lose;
    Pause->Show(false);
    EXPECT_FALSE(control.GetSceneObject().ActiveInHierarchy());
}

// A full-screen ad is over everything: the back key is the ad's, and nothing under it goes back,
// pauses, resumes or quits.
TEST_F(PauseTest, TheBackKeyNeverReachesTheScreensUnderAFullScreenAd) {
    struct Case {
        const char* What;
        States State;
        game::Screen* Open;    // shown before the key
        game::Screen* Closes;  // what the key closes or opens without an ad (nullptr: it quits)
    };
    const Case cases[] = {
        {"a run in play", States::Playing, Run, Pause},
        {"the pause screen", States::Playing, Pause, Pause},
        {"a panel over the menu", States::BeforeStart, Settings, Settings},
        {"the menu", States::BeforeStart, Menu, nullptr},
    };
    for (const bool ad : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.What << (ad ? " under an ad" : ""));
            Root->ResetState();
            engine::Input::Current().Reset();
            Data.State = c.State;
            if (c.State == States::BeforeStart) Menu->Show(true);
            if (c.State == States::Playing) Run->Show(true);
            c.Open->Show(true);
            Frames(1);
            const bool before = c.Closes && Shown(c.Closes);
            Network->FullScreen = ad;
            PressBack();
            Network->FullScreen = false;
            EXPECT_EQ(Network->Calls.back(), "back") << "the ad is asked first";
            if (c.Closes) {
                EXPECT_EQ(Shown(c.Closes), ad ? before : !before);
            }
            EXPECT_EQ(engine::Input::QuitRequested(), !ad && !c.Closes);
            EXPECT_EQ(Data.State, c.State);
        }
    }
    Pause->Show(false);
}

// ---- the back key on the panels ----

// The back key on the panel on top goes the way the panel's own control goes: the collection back
// to the menu, and an offer or the prize chests as their decline, only once it shows. Closing
// them bare would strand the player: no menu, or a finale held and a lost or won run with no way on.
TEST_F(StateScreensTest, TheBackKeyOnAPanelGoesWhereItsOwnWayOutGoes) {
    struct Case {
        game::Screen* Panel;
        States State;
        bool WaitsForItsControl;  // an offer is seen before it can be declined
        bool Loads;               // the level after (or again)
        bool MenuBack;            // the menu shows again
        int FinaleRequests;       // StartFinalAnimation posted
    };
    const Case cases[] = {
        {Skins, States::BeforeStart, false, false, true, 0}, {Settings, States::BeforeStart, false, false, true, 0},
        {Unlock, States::Lose, true, true, false, 0},        {Cubes, States::FinalAnimation, true, false, false, 1},
        {Prizes, States::Win, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Panel->GetSceneObject().Name);
        Root->ResetState();
        Loaded.clear();
        Data.State = c.State;
        if (c.State == States::BeforeStart) Menu->Show(true);
        // The collection takes the menu's place, as its button opens it.
        if (c.Panel == Skins) Menu->Show(false);
        c.Panel->Show(true);
        Frames(1);
        if (c.WaitsForItsControl) {
            PressBack();
            EXPECT_TRUE(Shown(c.Panel)) << "no way out shows yet";
            if (c.Panel == Prizes) Prizes->Open(*Prizes->Chests[0], 0.5f);
            FramesFor(3.1f);
        }
        PressBack();
        Frames(1);
        // A panel that loads a level goes with the level's reset.
        if (!c.Loads) {
            EXPECT_FALSE(Shown(c.Panel));
        }
        EXPECT_EQ(Loaded.size(), c.Loads ? 1u : 0u);
        EXPECT_EQ(Shown(Menu), c.MenuBack);
        EXPECT_EQ(Events<game::StartFinalAnimation>(), c.FinaleRequests);
        EXPECT_FALSE(engine::Input::QuitRequested());
        auto& finale = World.GetFilter<ecs::Inc<game::StartFinalAnimation>>();
        for (auto i : finale) finale.GetEntity(i).Destroy();
    }
}

// ---- settings ----

class SettingsTest : public ScreensTest {};

TEST_F(SettingsTest, ShowingTwiceKeepsTheStoredSettings) {
    struct Case {
        bool Invert, Music;
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Invert << c.Music);
        Progress::SetInvertControl(c.Invert);
        Progress::SetMusicOn(c.Music);
        for (int show = 0; show < 2; ++show) {
            Settings->Show(true);
            Frames(1);
            Settings->Show(false);
            Frames(1);
        }
        Settings->Show(true);
        EXPECT_EQ(Progress::InvertControl(), c.Invert);
        EXPECT_EQ(Progress::MusicOn(), c.Music);
        EXPECT_EQ(Settings->InvertToggle->isOn(), c.Invert);
        EXPECT_EQ(Settings->SoundsToggle->isOn(), c.Music);
        EXPECT_EQ(Settings->SoundsToggle->Icon->Sprite.Picture, c.Music ? "on" : "off");
        EXPECT_EQ(engine::AudioListener::GetVolume(), c.Music ? 1.0f : 0.0f);
        Settings->Show(false);
    }
}

TEST_F(SettingsTest, ATapFlipsThePictureAndTheStoredValueAtOnce) {
    Progress::SetInvertControl(false);
    Progress::SetMusicOn(true);
    Settings->Show(true);
    Frames(2);
    struct Case {
        game::SwitchToggle* Switch;
        bool Invert, Music;
    };
    const Case cases[] = {
        {Settings->SoundsToggle.Get(), false, false},
        {Settings->InvertToggle.Get(), true, false},
        {Settings->SoundsToggle.Get(), true, true},
        {Settings->InvertToggle.Get(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Switch->GetSceneObject().Name);
        Tap(CentreOf(*c.Switch));
        EXPECT_EQ(Progress::InvertControl(), c.Invert);
        EXPECT_EQ(Progress::MusicOn(), c.Music);
        EXPECT_EQ(engine::AudioListener::GetVolume(), c.Music ? 1.0f : 0.0f);
        const bool on = c.Switch == Settings->SoundsToggle.Get() ? c.Music : c.Invert;
        EXPECT_EQ(c.Switch->Icon->Sprite.Picture, on ? "on" : "off");
    }
}

}  // namespace
}  // namespace ui_test
