// The state machine: what entering each state does, who asks for which state and when the request is
// applied, the first tap, the win screen's groups and labels, and requests that must not stop a frame.
#include "game/level/state.h"

#include <climits>

#include "game/core/core_fixture.h"
#include "game/core/tutorial_view.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/progress.h"
#include "sdk/event_journal.h"

namespace core_test {
namespace {

using game::States;

class StateTest : public CoreTest {
protected:
    // A character standing at `angle`, made the way the spawn makes it, plus Shooting as if firing.
    ecs::Entity Character(float angle = 75) {
        engine::SceneObject& body = Object("Hero", {0, 3, 0});
        view = &body.AddComponent<game::PlayerView>();
        animation = &body.AddComponent<RecordingAnimation>();
        view->Animation = animation;
        trail = &Object("Trail", {}, &body.GetTransform());
        gameData.Trail = trail;
        gameData.Player = view;
        ecs::Entity e = world->NewEntity();
        e.Get<game::PlayerRef>().view = view;
        e.Get<game::Polar>() = game::Polar{angle, 3, 0};
        e.Get<game::Shooting>();
        view->Entity = e;
        return e;
    }

    // How often the analytics wrapper was asked for `operation`.
    static int Reported(const char* operation) {
        const auto& reported = game::AnalyticsWrapper::Reported();
        const auto it = reported.find(operation);
        return it == reported.end() ? 0 : it->second;
    }
    // The progression named by the last progression event the game-analytics service received.
    static std::string LastProgression() {
        const auto& lines = sdk::EventJournal::Recent();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if ((*it)["event"] == "Progression") return (*it)["progression"];
        return "";
    }

    bool Shown(const engine::RefBase& screen) {
        auto* c = dynamic_cast<engine::Component*>(screen.GetObject());
        return c && c->GetSceneObject().ActiveSelf();
    }

    game::PlayerView* view = nullptr;
    RecordingAnimation* animation = nullptr;
    engine::SceneObject* trail = nullptr;
};

TEST_F(StateTest, EnteringEachStateDoesWhatTheStateMeans) {
    struct Case {
        States State;
        bool Menu, Run, Win, Lose;  // screens shown afterwards (all start shown but the run screen)
        bool Moving, Controllable, Shooting;
        int Start, Fail, Won;   // analytics level events
        const char* Animation;  // calls on the driver, "" for none
        int Money, Level;       // stored afterwards (10 coins and level 4 before; 7 coins in the run)
        bool TrailShown;
        int FinalAwardEvents;
    };
    const Case cases[] = {
        {States::BeforeStart, true, false, true, true, false, false, true, 0, 0, 0, "", 10, 4, true, 0},
        {States::Playing, false, true, true, true, true, true, true, 1, 0, 0, "run", 10, 4, true, 0},
        {States::Win, true, false, true, true, false, false, false, 0, 0, 1, "standwin", 17, 5, false, 0},
        {States::Lose, true, false, true, true, false, false, true, 0, 1, 0, "death", 10, 4, false, 0},
        {States::FinalAnimation, true, false, true, true, false, false, true, 0, 0, 0, "", 10, 4, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(game::NameOf(c.State));
        TearDown();
        SetUp();
        Build<game::ChangeStateSystem>();
        game::Progress::SetMoney(10);
        game::Progress::SetCurrentLevel(4);
        game::Progress::SetInvertControl(true);
        gameData.Level = 4;
        gameData.Money = 7;
        ecs::Entity hero = Character(75);
        for (engine::Component* s : {static_cast<engine::Component*>(ui->MenuScreen.Get()),
                                     static_cast<engine::Component*>(ui->WinScreen.Get()),
                                     static_cast<engine::Component*>(ui->LoseScreen.Get())})
            s->GetSceneObject().SetActive(true);
        ui->GameScreen->GetSceneObject().SetActive(false);
        engine::Time::Advance(0.5f);

        Post(c.State);
        Frame();

        EXPECT_EQ(gameData.State, c.State);
        EXPECT_TRUE(Pending().empty()) << "the request is consumed";
        EXPECT_EQ(Shown(ui->MenuScreen), c.Menu);
        EXPECT_EQ(Shown(ui->GameScreen), c.Run);
        EXPECT_EQ(Shown(ui->WinScreen), c.Win);
        EXPECT_EQ(Shown(ui->LoseScreen), c.Lose);
        EXPECT_EQ(hero.Has<game::Moving>(), c.Moving);
        EXPECT_EQ(hero.Has<game::Controllable>(), c.Controllable);
        EXPECT_EQ(hero.Has<game::Shooting>(), c.Shooting);
        EXPECT_EQ(Reported("LogLevelStart"), c.Start);
        EXPECT_EQ(Reported("LogLevelFail"), c.Fail);
        EXPECT_EQ(Reported("LogLevelWin"), c.Won);
        if (c.Start + c.Fail + c.Won > 0) {
            EXPECT_EQ(LastProgression(), "Level4");
        }
        std::string calls;
        for (const auto& call : animation->Calls) calls += call;
        EXPECT_EQ(calls, c.Animation);
        EXPECT_EQ(game::Progress::Money(), c.Money);
        EXPECT_EQ(game::Progress::CurrentLevel(), c.Level);
        EXPECT_EQ(gameData.Level, 4) << "GameData keeps the level just played";
        EXPECT_EQ(trail->ActiveSelf(), c.TrailShown);
        EXPECT_EQ(Count<game::CreateFinalAwardEvent>(), c.FinalAwardEvents);
        if (c.State == States::Playing) {
            EXPECT_EQ(hero.Get<game::Controllable>().StartAngle, 75.0f);
            EXPECT_EQ(hero.Get<game::Controllable>().Diff, 0.0f);
            EXPECT_TRUE(gameData.InvertControl);
            EXPECT_EQ(gameData.StartTime, static_cast<float>(engine::Time::RealSinceStartup()));
        }
    }
}

TEST_F(StateTest, ARunHidesTheTutorialWhenItEnds) {
    for (States end : {States::Win, States::Lose}) {
        SCOPED_TRACE(game::NameOf(end));
        TearDown();
        SetUp();
        Build<game::ChangeStateSystem>();
        Character();
        engine::SceneObject& overlay = Object("Tutorial");
        gameData.Tutorial = &overlay.AddComponent<game::TutorialView>();
        Post(end);
        Frame();
        EXPECT_FALSE(overlay.ActiveSelf());
    }
}

// The back key in the frame the character hits a wall: the pause screen opens while the run is still
// played, then this frame's systems end it. The pause must not outlive the run, or the game clock
// stays stopped in the middle of the loss beat with the pause screen over the lose screen.
TEST_F(StateTest, APauseOpenedInTheFrameTheRunEndsClosesWithTheRun) {
    for (States end : {States::Win, States::Lose, States::FinalAnimation}) {
        SCOPED_TRACE(game::NameOf(end));
        TearDown();
        SetUp();
        engine::Services::Set<game::UI>(ui);
        engine::Services::Set<game::GameData>(&gameData);
        ui->PauseScreen = &Screen<game::PauseScreen>("Pause", ui->GetSceneObject());
        Build<game::ChangeStateSystem>();
        Character();
        gameData.State = States::Playing;
        ui->PauseScreen->Show(true);
        ASSERT_TRUE(engine::Time::PausedByGame);

        Post(end);
        Frame();

        EXPECT_EQ(gameData.State, end);
        EXPECT_FALSE(Shown(ui->PauseScreen));
        EXPECT_FALSE(engine::Time::PausedByGame) << "the clock runs on for what follows the run";
    }
}

TEST_F(StateTest, EarlierSystemsRequestsApplyInTheSameFrameLaterOnesInTheNext) {
    Build<game::StartGameInputSystem, game::ChangeStateSystem, game::CheckWinSystem>();
    Character();
    sceneData->FinishPosition = &Object("Finish", {0, 3, 50}).GetTransform();
    Post(States::BeforeStart);
    Frame();
    ASSERT_EQ(gameData.State, States::BeforeStart);

    Frame(/*press=*/true);
    EXPECT_EQ(gameData.State, States::Playing) << "the first tap starts the run in its own frame";

    view->GetTransform().SetPosition({0, 3, 50});
    Frame();
    EXPECT_TRUE(Pending().empty()) << "exactly on the line is not past it";
    view->GetTransform().SetPosition({0, 3, 50.01f});
    Frame();
    EXPECT_EQ(gameData.State, States::Playing);
    EXPECT_EQ(Pending(), std::vector<States>{States::FinalAnimation});
    Frame();
    EXPECT_EQ(gameData.State, States::FinalAnimation) << "applied in the next frame";
    EXPECT_TRUE(Pending().empty()) << "one request per finish";
    Frame();
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(Count<game::CreateFinalAwardEvent>(), 1);
}

TEST_F(StateTest, OnlyANewPressOutsideTheControlsStartsTheRun) {
    struct Case {
        const char* What;
        States State;
        bool OverControl;
        bool PressOnControl;   // the press went down on a control, which may have gone since
        bool HeldSinceBefore;  // the finger went down in an earlier frame (before the level loaded)
        bool Starts;
    };
    const Case cases[] = {
        {"a tap beside the menu's buttons", States::BeforeStart, false, false, false, true},
        {"a tap on the settings button", States::BeforeStart, true, true, false, false},
        {"a tap that closed the settings panel, over nothing now", States::BeforeStart, false, true, false, false},
        {"a finger held since before the load", States::BeforeStart, false, false, true, false},
        {"a tap while already playing", States::Playing, false, false, false, false},
        {"a tap before the menu is up", States::None, false, false, false, false},
        {"a tap on the lose screen", States::Lose, false, false, false, false},
    };
    static bool overControl = false, pressOnControl = false;
    engine::Input::SetPointerOverControlHook([] { return overControl; });
    engine::Input::SetPressOnControlHook([] { return pressOnControl; });
    Build<game::StartGameInputSystem>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        engine::Input::Current().Reset();
        gameData.State = c.State;
        overControl = c.OverControl;
        pressOnControl = c.PressOnControl;
        if (c.HeldSinceBefore) {
            engine::Input::Current().ContactDown(1, {270, 600});
            Frame();
        } else {
            Frame(/*press=*/true);
        }
        EXPECT_EQ(Pending(), c.Starts ? std::vector<States>{States::Playing} : std::vector<States>{});
        for (auto i : world->GetFilter<ecs::Inc<game::ChangeStateEvent>>())
            world->GetFilter<ecs::Inc<game::ChangeStateEvent>>().GetEntity(i).Destroy();
    }
}

TEST_F(StateTest, TheWinScreenOffersDoubleCoinsEveryThirdLevel) {
    struct Case {
        int Level;
        int Money;   // coins of the run
        int Stored;  // balance before the win
        bool Double;
        const char* DoubleLabel;
        const char* CoinLabel;
        int Balance;  // stored at once
    };
    const Case cases[] = {
        {0, 7, 0, true, "<sprite=0>14", "<sprite=0>7", 7},
        {1, 7, 3, false, "<sprite=0>14", "<sprite=0>7", 10},
        {2, 0, 3, false, "<sprite=0>0", "<sprite=0>0", 3},
        {3, 20, 0, true, "<sprite=0>40", "<sprite=0>20", 20},
        {4, 1, 0, false, "<sprite=0>2", "<sprite=0>1", 1},
        {5, 1, 0, false, "<sprite=0>2", "<sprite=0>1", 1},
        {6, 1, 0, true, "<sprite=0>2", "<sprite=0>1", 1},
        // Doubling a big run is shown as it is, and the balance holds at the top instead of wrapping.
        {9, 1500000000, 1000000000, true, "<sprite=0>3000000000", "<sprite=0>1500000000", INT_MAX},
    };
    Build<game::ChangeStateSystem>();
    Character();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        game::Progress::SetMoney(c.Stored);
        game::Progress::SetCurrentLevel(c.Level);
        gameData.Level = c.Level;
        gameData.Money = c.Money;
        Post(States::Win);
        Frame();
        game::WinScreen& win = *ui->WinScreen;
        EXPECT_EQ(win.DoubleCoinsRoot->ActiveSelf(), c.Double);
        EXPECT_EQ(win.NormalRoot->ActiveSelf(), !c.Double);
        EXPECT_EQ(win.DoubleCoinLabel->Content, c.DoubleLabel);
        EXPECT_EQ(win.CoinLabel->Content, c.CoinLabel);
        EXPECT_EQ(game::Progress::Money(), c.Balance);
        EXPECT_EQ(game::Progress::CurrentLevel(), c.Level + 1) << "advanced by exactly one, without a button";
    }
}

TEST_F(StateTest, EveryRequestIsAppliedInArrivalOrder) {
    Build<game::ChangeStateSystem>();
    Character();
    game::Progress::SetMoney(5);
    gameData.Money = 7;

    Post(States::Lose);
    Post(States::Lose);
    Frame();
    EXPECT_EQ(Reported("LogLevelFail"), 2);
    EXPECT_TRUE(ui->LoseScreen->GetSceneObject().ActiveSelf());

    // Enemy contact during the finale: the loss is shown on top, the win's progress stays.
    Post(States::Win);
    Frame();
    ASSERT_EQ(game::Progress::Money(), 12);
    Post(States::Lose);
    Frame();
    EXPECT_EQ(gameData.State, States::Lose);
    EXPECT_TRUE(ui->LoseScreen->GetSceneObject().ActiveSelf());
    EXPECT_EQ(animation->Calls.back(), "death");
    EXPECT_EQ(game::Progress::Money(), 12);
    EXPECT_EQ(game::Progress::CurrentLevel(), 1);

    Post(States::Playing);
    Post(States::BeforeStart);
    Frame();
    EXPECT_EQ(gameData.State, States::BeforeStart) << "the last request of a frame stands";
}

// The final jump takes the character's place on the cylinder (Polar) off, and the win comes as it
// lands: the run's end must reach it all the same, and so must a loss that follows (an enemy).
TEST_F(StateTest, TheRunsEndReachesTheCharacterAfterTheFinalJump) {
    Build<game::ChangeStateSystem>();
    ecs::Entity hero = Character();
    hero.Get<game::Controllable>();
    hero.Del<game::Polar>();
    gameData.State = States::FinalAnimation;

    Post(States::Win);
    Frame();
    EXPECT_FALSE(hero.Has<game::Controllable>());
    EXPECT_FALSE(hero.Has<game::Shooting>());
    EXPECT_EQ(animation->Calls, (std::vector<std::string>{"stand", "win"})) << "it stands and cheers on its zone";

    Post(States::Lose);
    Frame();
    EXPECT_EQ(animation->Calls.back(), "death");
}

// A stress track plays on through what would lose the run (the benchmark's); a win still counts.
TEST_F(StateTest, AnInvulnerableTrackDropsEveryLoss) {
    Build<game::ChangeStateSystem>();
    Character();
    sceneData->Invulnerable = true;
    gameData.State = States::Playing;
    Post(States::Lose);
    Post(States::Lose);
    Frame();
    EXPECT_EQ(gameData.State, States::Playing);
    EXPECT_EQ(Reported("LogLevelFail"), 0) << "no loss is entered";
    EXPECT_TRUE(Pending().empty()) << "the requests are consumed";
    Post(States::Win);
    Frame();
    EXPECT_EQ(gameData.State, States::Win);
}

TEST_F(StateTest, AnOutOfRangeRequestIsDroppedAndTheFrameGoesOn) {
    Build<game::ChangeStateSystem, game::CheckWinSystem>();
    Character();
    sceneData->FinishPosition = &Object("Finish", {0, 3, -10}).GetTransform();  // already passed
    gameData.State = States::Playing;
    for (int value : {0, 6, -1, 1000}) {
        SCOPED_TRACE(value);
        Post(static_cast<States>(value));
        Frame();
        EXPECT_EQ(gameData.State, States::Playing) << "the state is left as it was";
        EXPECT_EQ(Pending(), std::vector<States>{States::FinalAnimation})
            << "the bad request is consumed and the systems after the state machine still ran";
        for (auto i : world->GetFilter<ecs::Inc<game::ChangeStateEvent>>())
            world->GetFilter<ecs::Inc<game::ChangeStateEvent>>().GetEntity(i).Destroy();
    }
}

}  // namespace
}  // namespace core_test
