// A screen that has just come up takes no tap until it has settled: the second tap of a quick double
// tap, meant for the screen before, must not act on one the player has not seen yet. Each flow is
// played on the shipped screens twice, the second tap 8 frames (0.13 s) after the first and again
// once the new screen has settled; only the second of those may act.
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ecs/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_module.h"
#include "game/core/components.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "game/ui/widgets.h"
#include "sdk/service_settings.h"
#include "shipped_game_fixture.h"

namespace game {
namespace {

UI& Ui() { return *engine::Services::Get<UI>(); }

struct Flow {
    const char* Name;
    int Level;  // stored level booted
    // Brings the screen up with the first tap (or key).
    std::function<void()> First;
    // The second tap (or key); true when it acted.
    std::function<bool()> Second;
};
void PrintTo(const Flow& flow, std::ostream* os) { *os << flow.Name; }

// The flows below are free functions of the table: what they use is public.
class ScreenSettle : public testing::ShippedGame, public ::testing::WithParamInterface<std::tuple<Flow, bool>> {
public:
    using ShippedGame::Data;
    using ShippedGame::Frames;
    using ShippedGame::Seconds;
    using ShippedGame::SettleScreens;
    using ShippedGame::TapTheTrack;

    static void Tap(const engine::Component* control) { TapControl(control); }
    // The back key pressed for a frame; true when the game asked to end in it.
    static bool Back() {
        auto& in = engine::Input::Current();
        in.NextFrame();
        in.KeyPressed(engine::Key::Escape);
        engine::Runtime::Get().Frame(FrameTime);
        const bool quit = engine::Input::QuitRequested();
        in.NextFrame();
        in.KeyReleased(engine::Key::Escape);
        engine::Runtime::Get().Frame(FrameTime);
        return quit;
    }
    // The run ends as the state machine is asked to end it; a loss waits out its hit moment. The
    // result screen has settled.
    static void End(States how) {
        engine::Services::Get<ecs::World>()->NewEntity().Get<ChangeStateEvent>().value = how;
        Frames(2);
        if (how == States::Lose) Seconds(1);
        SettleScreens();
    }
    // The first tap of the menu: true when it started the run.
    static bool StartsTheRun() {
        TapTheTrack();
        return Data()->State == States::Playing;
    }
    static engine::Button* CloseControlOf(Screen& screen) {
        std::vector<CloseScreenButton*> closers;
        screen.GetSceneObject().GetComponentsInChildren(closers);
        return closers.empty() ? nullptr : closers[0]->GetSceneObject().GetComponent<engine::Button>();
    }
};

const Flow kFlows[] = {
    {"the win screen's NEXT, then the next level's menu", 1,
     [] {
         ScreenSettle::End(States::Win);
         ScreenSettle::Tap(Ui().WinScreen->NextButton.Get());
     },
     [] { return ScreenSettle::StartsTheRun(); }},
    {"the lose screen's RESTART, then the menu again", 0,
     [] {
         ScreenSettle::End(States::Lose);
         ScreenSettle::Tap(Ui().LoseScreen->RestartButton.Get());
     },
     [] { return ScreenSettle::StartsTheRun(); }},
    {"the settings panel's close control, then the menu under it", 0,
     [] {
         ScreenSettle::Tap(Ui().MenuScreen->SettingsButton.Get());
         ScreenSettle::SettleScreens();
         ScreenSettle::Tap(ScreenSettle::CloseControlOf(*Ui().SettingsScreen));
     },
     [] { return ScreenSettle::StartsTheRun(); }},
    {"the skin button, then the collection's UNLOCK", 0,
     [] {
         Progress::SetMoney(5000);
         ScreenSettle::Tap(Ui().MenuScreen->SkinButton.Get());
     },
     [] {
         ScreenSettle::Tap(Ui().SkinScreen->UnlockButton.Get());
         return Progress::Money() < 5000;
     }},
    {"the win screen's NO, THANKS, then the free prize chest", 3,
     [] {
         ScreenSettle::End(States::Win);
         ScreenSettle::Seconds(WinScreen::NoThanksDelay + 0.1);
         ScreenSettle::Tap(Ui().WinScreen->NoThanksButton.Get());
     },
     [] {
         ThreePrizeScreen& chests = *Ui().ThreePrizeScreen;
         ScreenSettle::Tap(chests.Chests[0]->OpenForFree.Get());
         return chests.Chests[0]->Opened;
     }},
    {"the back key in a run, then the pause screen's RESUME", 0,
     [] {
         ASSERT_TRUE(ScreenSettle::StartsTheRun());
         ScreenSettle::Seconds(0.5);
         ScreenSettle::Back();
         ASSERT_TRUE(Ui().PauseScreen->IsShown());
     },
     [] {
         ScreenSettle::Tap(Ui().PauseScreen->ResumeButton.Get());
         return !Ui().PauseScreen->IsShown();
     }},
    {"the back key on the win screen, then on the next level's menu", 1,
     [] {
         ScreenSettle::End(States::Win);
         ScreenSettle::Back();
     },
     [] { return ScreenSettle::Back(); }},
};

TEST_P(ScreenSettle, ATapOnAScreenThatHasJustComeUpWaitsUntilItHasSettled) {
    const auto& [flow, settled] = GetParam();
    sdk::ServiceSettings::ForceAdNetwork(sdk::AdNetworkKind::None);
    Boot(flow.Level);
    flow.First();
    if (HasFatalFailure()) return;
    if (settled) {
        SettleScreens();
        ASSERT_FALSE(engine::EventSystem::IsSettling());
    } else {
        Frames(8 - 2);  // the second tap goes down 8 frames after the first
        ASSERT_TRUE(engine::EventSystem::IsSettling()) << "a new screen came up";
    }
    EXPECT_EQ(flow.Second(), settled) << flow.Name;
}

INSTANTIATE_TEST_SUITE_P(Flows, ScreenSettle, ::testing::Combine(::testing::ValuesIn(kFlows), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<ScreenSettle::ParamType>& info) {
                             std::string name;
                             for (const char* c = std::get<0>(info.param).Name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name + (std::get<1>(info.param) ? "_Settled" : "_TooSoon");
                         });

}  // namespace
}  // namespace game
