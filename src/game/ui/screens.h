#pragma once
// The screens seen during a run: the menu, the run overlay, the win, lose and settings screens (the
// first level's tutorial overlay is core's TutorialView). A Screen is a panel shown by activating its
// scene object.
//
// Screens hold no game logic beyond their buttons: the state machine decides which screen is
// visible, and the numbers on the run overlay are written by the systems that change them (through
// SetCounter, which touches the label only when the number changed).
//
// Every screen hangs under the UI root, which lives for the whole process, so a screen's Start (where
// its buttons are wired) runs once per process, the first time the screen is shown.
#include <string>
#include <vector>

#include "ecs/world.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "engine/routine/routine.h"
#include "engine/rx/one_shot.h"
#include "engine/ui/controls.h"
#include "game/ui/run_feedback.h"
#include "game/ui/switch_toggle.h"

namespace game {

// The count labels' text, "<sprite=0>{0}": the label's inline sprite 0 (an icon) followed by the
// number.
std::string CounterText(long long value);
// Puts CounterText(value) on `label`, formatted on the stack and written only when the label shows
// something else: a counter refreshed every frame allocates nothing.
void SetCounter(engine::Text& label, long long value);
void SetCounter(const engine::Ref<engine::Text>& label, long long value);

class Screen : public engine::Behaviour {
public:
    // Activates (true) or deactivates (false) the screen's object.
    virtual void Show(bool state);
    // The back key while this screen is the panel on top (UI::Back): it closes. A screen with a way
    // out of its own does what that control does instead, and nothing while the control is hidden
    // (an offer is seen before it can be declined).
    virtual void Back() { Show(false); }

protected:
    // Whether `button` is there to press (its object active in the hierarchy).
    static bool Showing(const engine::Ref<engine::Button>& button);
    // Hides `button`, waits `seconds` of game time and shows it again: the decline controls that come
    // a little after their screen, so the offer is seen first. `button` is a field of this screen,
    // whose routines go with it. (A member: clang 14 with the address sanitizer fails to assemble
    // this routine as a free function.)
    engine::Routine ShowButtonAfter(const engine::Ref<engine::Button>& button, float seconds);
};

// The level's world, where the screens post their requests as event entities; nullptr, with a log
// line naming `who`, when no level is running.
ecs::World* LevelWorld(const char* who);

class MenuScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(MenuScreen)

    engine::Ref<engine::Text> MoneyAmount;
    engine::Ref<engine::Button> SkinButton;
    engine::Ref<engine::Button> DebugScreenButton;
    engine::Ref<engine::Button> SettingsButton;

    void Reflect(engine::Reflector& r) override;
    // Hides the tuning button outside development builds.
    void Awake() override;
    // Wires the buttons to the registered UI's screens.
    void Start() override;
    // Shown, it also refreshes the coin label.
    void Show(bool state) override;
    // The stored coin balance on MoneyAmount.
    void UpdateLabels();
};

class GameScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(GameScreen)

    engine::Ref<engine::Text> Amount;               // coins of the run
    engine::Ref<engine::UiImage> Multiplier;        // the best multiplier gate passed
    engine::Ref<engine::SceneObject> ProgressRoot;  // hidden during the run
    engine::Ref<engine::Text> KilledCubes;          // cubes shot down
    // What makes the run screen answer (each optional): coins flying to Amount, the multiplier shown
    // big, and the level progress bar. Amount and KilledCubes count up when their objects carry a
    // CountingLabel.
    engine::Ref<CoinFlight> CoinFlights;
    engine::Ref<PopBanner> MultiplierBanner;
    engine::Ref<ProgressBar> LevelProgress;
    engine::Ref<engine::Button> PauseButton;  // opens the pause screen

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // The controls that act on a run being played (the pause control) show only while it is: over
    // the finale, the win and the lose screens the counters stay and the pause control goes.
    void ShowRunControls(bool playing);
};

// Over a run that is paused: the game clock stands still (Time::PausedByGame) and no system of the
// level runs until the player resumes, so the run goes on exactly where it stopped. Opened by the
// run screen's pause control, the back key, and the app losing the focus or going to the background
// (UI::PauseRun), so a player who was interrupted is not killed on return.
class PauseScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(PauseScreen)

    engine::Ref<engine::Button> ResumeButton;
    engine::Ref<engine::Button> RestartButton;
    engine::Ref<SwitchToggle> SoundsToggle;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // Shown, the clock stops, the sound switch takes the stored value and the run screen's pause
    // control goes; hidden, the clock runs and the control is back if the run is still played.
    void Show(bool state) override;
    void OnDestroy() override;
    bool IsShown() const;

    // The button actions (public for the back key and tests).
    void Resume();
    // The same level from its start, without an interstitial: the run was the player's to abandon.
    // Analytics hears the run given up as a fail.
    void Restart();
};

// Which group is shown, and the labels, are set by the state machine on Win: the double-coin group
// on every third level. Leaving it goes to the prize chests on the levels that bring them. NextButton belongs to the
// normal group; DoubleCoinRewardButton, DoubleCoinLabel and NoThanksButton to the double-coin group; CoinLabel shows
// the plain amount.
class WinScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(WinScreen)

    engine::Ref<engine::SceneObject> NormalRoot;
    engine::Ref<engine::SceneObject> DoubleCoinsRoot;
    engine::Ref<engine::Button> NextButton;
    engine::Ref<engine::Button> DoubleCoinRewardButton;
    engine::Ref<engine::Text> DoubleCoinLabel;
    engine::Ref<engine::Text> CoinLabel;
    engine::Ref<engine::Button> NoThanksButton;
    // Everything the screen draws over the run (the dim, the panel, the confetti): what HoldContent
    // keeps back for a moment. Each is shown again when the moment is over, so the two groups, which
    // the state machine picks between, belong under one of them, not in the list.
    std::vector<engine::Ref<engine::SceneObject>> Content;

    // Game seconds NoThanksButton stays hidden after the screen is shown.
    static constexpr float NoThanksDelay = 3;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnEnable() override;
    // Shown, it hides NoThanksButton for NoThanksDelay game seconds. Hidden, it drops a rewarded
    // request still waiting for its answer, so a late answer grants nothing on another level.
    void Show(bool state) override;
    // Shown over a finale's landing: Content stays back `seconds` of game time, so the player sees
    // the figure land on its zone before the panel covers it. The coins count up and NoThanksButton
    // waits its NoThanksDelay from when the panel comes; until then nothing of the screen can be
    // pressed, and the back key does nothing.
    void HoldContent(float seconds);
    // Whether the screen and its Content are in sight.
    bool ContentShown() const;
    // The run's coins: CoinLabel counts up to `money` from nothing (at once when it has no
    // CountingLabel, or when Content is held back: the count runs when it comes), DoubleCoinLabel
    // shows twice as much.
    void ShowCoins(long long money);
    // The back key goes on as the button in sight does: NextButton, or NoThanksButton once its wait
    // is over. While the double-coin offer stands alone the key does nothing, so the offer is seen.
    void Back() override;

    // The button actions (public for keyboard shortcuts and tests).
    // The next level, with an interstitial attempt. The stored level was already advanced on Win.
    void NextLevel();
    // A rewarded ad; once granted, the run's coins are added a second time and the next level loads
    // without an interstitial. Refused, nothing happens and the player may press again.
    void DoubleCoins();

private:
    // Leaves for the next level, with or without an interstitial attempt; on a level that brings the
    // prize chests (screen_flows.h), for the chests instead, which load the next level after.
    void Leave(bool interstitial);
    void OnDoubleCoinAnswer(bool granted);
    // CoinLabel counting up to the coins of the last ShowCoins.
    void CountCoins();
    void SetContentActive(bool active);
    engine::Routine ShowContentAfter(float seconds);
    engine::Subscription _reward;
    long long _coins = 0;
    // Set once this showing has asked for a level: later presses, in the frames before the load
    // lands, neither load again nor grant again.
    bool _leaving = false;
};

// A word for the player by how far the run got: the first whose UpTo is at least the share run.
struct Encouragement {
    float UpTo = 1;  // share of the level, 0..1
    std::string Text;

    void Reflect(engine::Reflector& r) {
        r("UpTo", UpTo);
        r("Text", Text);
    }
};

class LoseScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(LoseScreen)

    engine::Ref<engine::Button> RestartButton;
    // How far the run got (each optional): a bar, its figure ("72%") and a word that depends on it.
    engine::Ref<game::ProgressBar> ProgressBar;
    engine::Ref<engine::Text> ProgressLabel;
    engine::Ref<engine::Text> Message;
    std::vector<Encouragement> Encouragements;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // Shows how far the run got, as the run screen last showed it.
    void OnEnable() override;
    // The bar, the figure and the word for a run that got `share` (0..1) of the way.
    void ShowRunProgress(float share);
    // The same level again (the stored level did not change), with an interstitial attempt.
    void Restart();
    // The back key restarts as RestartButton does, while it is there to press.
    void Back() override;

private:
    bool _leaving = false;  // as WinScreen's: one load per showing
};

class SettingsScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(SettingsScreen)

    engine::Ref<SwitchToggle> InvertToggle;
    engine::Ref<SwitchToggle> SoundsToggle;

    void Reflect(engine::Reflector& r) override;
    // Each switch stores its value the moment it changes.
    void Start() override;
    // Shown, the switches take the stored values (and, as a switch always reports, write them back
    // unchanged).
    void Show(bool state) override;
};

}  // namespace game
