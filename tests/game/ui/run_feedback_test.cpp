// The run screen answering what happens on the track, as the designers laid it out: coins fly to the
// coin counter, counters count instead of jumping, a loss shows its hit moment and then how far the
// run got, and a win celebrates.
#include "game/ui/run_feedback.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/render/components.h"
#include "game/ui/celebration.h"
#include "layout_fixture.h"

namespace ui_test {
namespace {

std::string Counter(long long n) { return game::CounterText(n); }

// The number a counter label shows ("<sprite=0>35" -> 35).
long long Number(const engine::Text& label) {
    const size_t at = label.Content.find('>');
    return std::stoll(label.Content.substr(at == std::string::npos ? 0 : at + 1));
}

class RunFeedbackTest : public LayoutTest {
protected:
    void StartRun() {
        Root->GameScreen->Show(true);
        Root->ResetRunDisplay(0);
        Frames(2);  // laid out once, so the flights know where the counter is
    }
    engine::Text& Coins() { return *Root->GameScreen->Amount; }
    game::CoinFlight& Flights() { return *Root->GameScreen->CoinFlights; }
    // Centre of a laid-out graphic, in canvas units.
    static glm::vec2 Centre(const engine::Graphic& g) { return (g.Node().CanvasMin() + g.Node().CanvasMax()) * 0.5f; }
};

TEST_F(RunFeedbackTest, ACoinFliesToTheCounterWhichCountsUpWhenItLands) {
    StartRun();
    const engine::Graphic& target = *Flights().Target;
    const glm::vec3 world(0, 3, 10);  // no camera here: the coin starts mid-screen
    Root->CoinCollected(world, 10);
    ASSERT_EQ(Flights().InFlight(), 1);
    EXPECT_EQ(Coins().Content, Counter(0)) << "the counter waits for the coin";

    // The flying picture: the one copy of the coin that is shown.
    const engine::UiImage* coin = nullptr;
    for (size_t i = 0; i < Flights().GetTransform().ChildCount(); ++i) {
        engine::SceneObject& o = Flights().GetTransform().GetChild(i)->GetSceneObject();
        if (o.ActiveSelf()) coin = o.GetComponent<engine::UiImage>();
    }
    ASSERT_NE(coin, nullptr);
    Frames(1);
    const float startDistance = glm::distance(Centre(*coin), Centre(target));

    const float countTime = Coins().GetSceneObject().GetComponent<game::CountingLabel>()->CountTime;
    float lastDistance = startDistance;
    long long last = 0;
    int frames = 0;
    while (Number(Coins()) < 10 && frames < 120) {
        Frames(1);
        ++frames;
        const long long shown = Number(Coins());
        EXPECT_GE(shown, last) << "a counter counting up never goes back";
        EXPECT_LE(shown, 10) << "nor past what was earned";
        if (Flights().InFlight() == 1) {
            EXPECT_EQ(shown, 0) << "nothing counts before the coin lands";
            lastDistance = glm::distance(Centre(*coin), Centre(target));
        }
        last = shown;
    }
    EXPECT_EQ(Coins().Content, Counter(10));
    EXPECT_EQ(Flights().InFlight(), 0);
    EXPECT_LT(lastDistance, startDistance * 0.3f) << "it was all but at the counter when it landed";
    // Landed within its flight time, counted within the counter's time after that.
    EXPECT_LE(frames, static_cast<int>((Flights().FlightTime + countTime) * 60) + 3);
}

TEST_F(RunFeedbackTest, AShowerOfCoinsKeepsEveryCoinAndEndsOnTheRunsMoney) {
    StartRun();
    const int slots = Flights().Count;
    // More coins in one frame than can fly at once: the oldest land early, none is lost.
    for (int i = 1; i <= slots + 8; ++i) Root->CoinCollected({0, 3, 0}, 10 * i);
    EXPECT_EQ(Flights().InFlight(), slots);
    Frames(90);
    EXPECT_EQ(Flights().InFlight(), 0);
    EXPECT_EQ(Coins().Content, Counter(10 * (slots + 8)));

    // A new level while coins are in the air starts from its own money, with nothing flying.
    Root->CoinCollected({0, 3, 0}, 999);
    Root->ResetRunDisplay(0);
    Frames(60);
    EXPECT_EQ(Flights().InFlight(), 0);
    EXPECT_EQ(Coins().Content, Counter(0));
}

TEST_F(RunFeedbackTest, CountersArriveWithinTheirCountTimeHoweverFarTheyGo) {
    StartRun();
    engine::Text& kills = *Root->GameScreen->KilledCubes;
    game::CountingLabel& counter = *kills.GetSceneObject().GetComponent<game::CountingLabel>();
    struct Case {
        long long From, To;
    };
    // Up by one, by a screenful, by a fortune; and down, as the staircase uses the cubes up.
    const Case cases[] = {{0, 1}, {5, 60}, {0, 1'000'000}, {19, 0}, {3, 2}};
    const int budget = static_cast<int>(std::ceil(counter.CountTime * 60)) + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " -> " + std::to_string(c.To));
        counter.Set(c.From);
        EXPECT_EQ(kills.Content, Counter(c.From));
        Root->ShowKilledCubes(static_cast<int>(c.To));
        long long last = c.From;
        int frames = 0;
        while (Number(kills) != c.To && frames <= budget) {
            Frames(1);
            ++frames;
            const long long shown = Number(kills);
            EXPECT_TRUE(c.To >= c.From ? shown >= last && shown <= c.To : shown <= last && shown >= c.To)
                << "went to " << shown << " after " << last;
            last = shown;
        }
        EXPECT_EQ(kills.Content, Counter(c.To)) << "after " << frames << " frames";
        if (c.To - c.From > 1) {
            EXPECT_GT(frames, 1) << "a jump counts, it does not land at once";
        }
        Frames(30);
        EXPECT_FLOAT_EQ(kills.GetTransform().LocalScale().x, 1) << "the bump settles back";
    }

    // Hidden in the middle of a count, it shows where it was going.
    counter.Set(0);
    Root->ShowKilledCubes(500);
    Frames(2);
    Root->GameScreen->Show(false);
    EXPECT_EQ(kills.Content, Counter(500));
}

TEST_F(RunFeedbackTest, ALossShowsTheHitMomentThenHowFarTheRunGot) {
    engine::SceneObject& eye = engine::Runtime::Get().ActiveScene().CreateObject("Camera");
    engine::Camera& camera = eye.AddComponent<engine::Camera>();
    game::LoseScreen& lose = *Root->LoseScreen;
    game::HitMoment& hit = *lose.GetSceneObject().GetComponent<game::HitMoment>();
    StartRun();
    Root->ShowProgress(0.62f);
    lose.Show(true);
    Frames(1);

    // The moment: a flash over the view, the camera's eye shaken off its transform, the game clock
    // slowed, and no panel yet, so no restart under a finger that was steering.
    EXPECT_TRUE(hit.Flash->GetSceneObject().ActiveSelf());
    EXPECT_GT(glm::length(camera.ShakeOffset()), 0);
    EXPECT_LT(engine::Time::Scale, 1);
    EXPECT_FALSE(lose.RestartButton->GetSceneObject().ActiveInHierarchy());
    EXPECT_FALSE(hit.Revealed());

    Frames(static_cast<int>(hit.Seconds * 60) + 2);
    EXPECT_TRUE(hit.Revealed());
    EXPECT_TRUE(lose.RestartButton->GetSceneObject().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(engine::Time::Scale, 1) << "the clock runs at full speed again";
    EXPECT_FALSE(hit.Flash->GetSceneObject().ActiveSelf());
    EXPECT_EQ(glm::length(camera.ShakeOffset()), 0);
    EXPECT_EQ(lose.ProgressLabel->Content, "62%");
    EXPECT_NEAR(lose.ProgressBar->Share(), 0.62f, 1e-6);

    // Leaving in the middle of the moment (a new level) gives the clock back too.
    lose.Show(false);
    lose.Show(true);
    Frames(1);
    EXPECT_LT(engine::Time::Scale, 1);
    lose.Show(false);
    EXPECT_FLOAT_EQ(engine::Time::Scale, 1);
}

TEST_F(RunFeedbackTest, TheLoseScreensWordsDependOnHowCloseTheRunCame) {
    game::LoseScreen& lose = *Root->LoseScreen;
    struct Case {
        float Share;
        const char* Figure;
        const char* Message;
    };
    const Case cases[] = {
        {0.0f, "0%", "GOOD START!"}, {0.3f, "30%", "GOOD START!"}, {0.45f, "45%", "NICE RUN!"},
        {0.8f, "80%", "GREAT RUN!"}, {0.97f, "97%", "SO CLOSE!"},  {0.999f, "99%", "SO CLOSE!"},
        {1.0f, "100%", "SO CLOSE!"}, {-2.0f, "0%", "GOOD START!"}, {NAN, "0%", "GOOD START!"},
    };
    for (const Case& c : cases) {
        lose.ShowRunProgress(c.Share);
        EXPECT_EQ(lose.ProgressLabel->Content, c.Figure) << c.Share;
        EXPECT_EQ(lose.Message->Content, c.Message) << c.Share;
    }
}

TEST_F(RunFeedbackTest, AWinThrowsConfettiAndCountsTheCoinsUpWithoutTouchingTheGamesDice) {
    game::WinScreen& win = *Root->WinScreen;
    game::ConfettiBurst* confetti = nullptr;
    for (size_t i = 0; i < win.GetTransform().ChildCount() && !confetti; ++i)
        confetti = win.GetTransform().GetChild(i)->GetSceneObject().GetComponent<game::ConfettiBurst>();
    ASSERT_NE(confetti, nullptr);

    engine::Random::Seed(7);
    const float expected = [] {
        engine::Random::Seed(7);
        return engine::Random::Value();
    }();
    engine::Random::Seed(7);

    win.Show(true);
    win.ShowCoins(240);
    EXPECT_EQ(win.CoinLabel->Content, Counter(0)) << "the total counts up from nothing";
    EXPECT_EQ(win.DoubleCoinLabel->Content, Counter(480));
    EXPECT_EQ(confetti->Flying(), confetti->Count);
    Frames(20);
    EXPECT_GT(Number(*win.CoinLabel), 0);
    EXPECT_LT(Number(*win.CoinLabel), 240);
    Frames(static_cast<int>(confetti->Seconds * 60));
    EXPECT_EQ(win.CoinLabel->Content, Counter(240));
    EXPECT_EQ(confetti->Flying(), 0) << "every piece is gone after the burst's time";
    EXPECT_EQ(engine::Random::Value(), expected) << "the game's own sequence is where it was";

    // Every showing throws again.
    win.Show(false);
    win.Show(true);
    EXPECT_EQ(confetti->Flying(), confetti->Count);
}

}  // namespace
}  // namespace ui_test
