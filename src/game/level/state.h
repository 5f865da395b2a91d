#pragma once
// The game state machine and the two systems of the level that ask for state changes.
//
// GameData.State is written only by ChangeStateSystem. Anyone asks for a change by posting a
// ChangeStateEvent on a new entity; it is applied when ChangeStateSystem next runs: in the same frame
// when posted by a system above it in the frame, otherwise in the next. Every request is applied, in
// arrival order, without looking at the current state, so the last one of a frame is the state that
// stands; keeping requests to the right states is the posting side's job.
//
//   None          -> BeforeStart     level set-up
//   BeforeStart   -> Playing         first tap outside the screen controls (StartGameInputSystem)
//   Playing       -> FinalAnimation  the character passes the finish line (CheckWinSystem)
//   Playing       -> Lose            obstacle ahead, water, enemy contact
//   FinalAnimation-> Win             end of the final climb
//
// The offer screens join in at three of these (the rules are game/ui/screen_flows.h): on some
// levels FinalAnimation first shows the extra-cube offer, with the character waiting at the line and
// the finale held until the offer ends; Lose shows the skip-level offer instead of the lose screen
// once a level has been lost a few times in a row; and leaving the win screen of some levels goes to
// the prize chests.
#include "ecs/systems.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"
#include "game/core/scene_data.h"

namespace game {

// Applies ChangeStateEvent requests and performs what entering each state means: the screens shown,
// what the character may do (Moving, Controllable, Shooting, its animation), the analytics level
// events, and on Win the coins added to the stored balance and the stored level advanced. A run's
// end reaches the character also after the final jump took its Polar: the won character stands and
// celebrates on its zone instead of running on the spot, and keeps nothing of the run. A request
// for a value outside BeforeStart..FinalAnimation is a programming error: it is logged and dropped,
// and the state stays as it was. A win that ends the finale holds the win screen's panel back for
// Configuration.WinScreenDelay, so the landing on the zone is seen; the win itself (progress,
// analytics, the sound) counts at once.
class ChangeStateSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_ui);
        in(_sceneData);
        in(_world);
        in(_events);
        in(_player);
        in(_characters);
    }
    void Run() override;

private:
    void EnterBeforeStart();
    void EnterPlaying();
    // `from`: the state the win ended; a finale's landing is given a beat before the win screen.
    void EnterWin(States from);
    // `from`: the state the loss ended; a loss asked for again counts once in the loss streak.
    void EnterLose(States from);
    void EnterFinalAnimation();
    // The tutorial overlay, the trail and the run screen's controls go when a run ends, won or lost.
    void HideRunExtras();
    // The run screen keeps its counters; the controls for a run in play (pause) go, and so does a
    // pause screen opened in the very frame the run ended.
    void HideRunControls();

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    UI* _ui = nullptr;
    SceneData* _sceneData = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<ChangeStateEvent>>* _events = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef, Polar>>* _player = nullptr;
    // Every character, with or without its place on the cylinder (the final jump takes it off).
    ecs::Filter<ecs::Inc<PlayerRef>>* _characters = nullptr;
};

// In BeforeStart, a new press of the primary pointer that is not on a screen control asks for
// Playing. A finger held since before the level loaded is no new press, and a press that went to a
// control is the control's even when the control hid itself at once (a tap that closes a panel).
class StartGameInputSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_world);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    ecs::World* _world = nullptr;
};

// While Playing, asks for FinalAnimation once the character's world Z is beyond the finish line's.
// It runs after ChangeStateSystem, so the request is applied next frame, and that frame's
// ChangeStateSystem leaves Playing before this system looks again: one request per finish.
class CheckWinSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_sceneData);
        in(_world);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    SceneData* _sceneData = nullptr;
    ecs::World* _world = nullptr;
};

// While Playing, how far the character has come from SceneData.StartPosition to the finish line, as
// a share from 0 to 1, on the run display (the level progress bar, and the lose screen's figure).
class RunProgressSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_sceneData);
        in(_display);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    SceneData* _sceneData = nullptr;
    RunDisplay* _display = nullptr;
};

}  // namespace game
