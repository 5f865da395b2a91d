#include "game/level/state.h"

#include <algorithm>

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"
#include "game/core/tutorial_view.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/progress.h"
#include "game/ui/screen_flows.h"
#include "game/ui/ui.h"

namespace game {
namespace {

AnimationData* AnimationOf(const PlayerRef& player) {
    PlayerView* view = player.view.Get();
    return view ? view->Animation.Get() : nullptr;
}

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// ---- ChangeStateSystem ----

void ChangeStateSystem::Run() {
    for (auto i : *_events) {
        const States state = _events->Get1(i).value;
        const States from = _gameData->State;
        // A stress or benchmark track plays on through whatever would lose the run.
        if (state == States::Lose && _sceneData->Invulnerable) {
            _events->GetEntity(i).Destroy();
            continue;
        }
        switch (state) {
            case States::BeforeStart:
            case States::Playing:
            case States::Win:
            case States::Lose:
            case States::FinalAnimation:
                _gameData->State = state;
                break;
            default:
                // No part of the game posts one. Keeping the state and consuming the request keeps
                // the frame running: a request left in place would stop every later system, every frame.
                engine::Log::Error("ChangeStateSystem: state value {} is out of range; request dropped",
                                   static_cast<int>(state));
                _events->GetEntity(i).Destroy();
                continue;
        }
        switch (state) {
            case States::BeforeStart:
                EnterBeforeStart();
                break;
            case States::Playing:
                EnterPlaying();
                break;
            case States::Win:
                EnterWin(from);
                break;
            case States::Lose:
                EnterLose(from);
                break;
            case States::FinalAnimation:
                EnterFinalAnimation();
                break;
            default:
                break;
        }
        _events->GetEntity(i).Destroy();
    }
}

void ChangeStateSystem::EnterBeforeStart() {
    if (MenuScreen* menu = _ui->MenuScreen.Get()) menu->Show(true);
    if (GameScreen* run = _ui->GameScreen.Get()) run->Show(false);
}

void ChangeStateSystem::EnterPlaying() {
    AnalyticsWrapper::LogLevelStart(_gameData->Level);
    // Real time: the interstitial gap and the tutorial hint are measured against it, whatever the
    // game clock's scale.
    _gameData->StartTime = static_cast<float>(engine::Time::RealSinceStartup());
    _gameData->InvertControl = Progress::InvertControl();
    if (MenuScreen* menu = _ui->MenuScreen.Get()) menu->Show(false);
    if (GameScreen* run = _ui->GameScreen.Get()) {
        run->Show(true);
        run->ShowRunControls(true);
    }
    for (auto i : *_player) {
        const ecs::Entity entity = _player->GetEntity(i);
        const float angle = _player->Get2(i).Angle;
        const PlayerRef view = _player->Get1(i);
        entity.Get<Moving>();
        entity.Get<Controllable>() = Controllable{angle, 0};
        if (AnimationData* animation = AnimationOf(view)) animation->SetRunning(true);
    }
}

void ChangeStateSystem::HideRunExtras() {
    if (TutorialView* tutorial = _gameData->Tutorial.Get()) tutorial->Show(false);
    SetActive(_gameData->Trail, false);
    HideRunControls();
}

void ChangeStateSystem::HideRunControls() {
    if (GameScreen* run = _ui->GameScreen.Get()) run->ShowRunControls(false);
    // The back key or the pause control taken in the frame the character hit a wall (or crossed the
    // finish line) opens the pause screen before this frame's systems end the run. There is no run
    // left to hold: left up, it would freeze the loss beat halfway and sit over the lose screen.
    if (PauseScreen* pause = _ui->PauseScreen.Get(); pause && pause->IsShown()) pause->Show(false);
}

void ChangeStateSystem::EnterWin(States from) {
    AnalyticsWrapper::LogLevelWin(_gameData->Level);
    HideRunExtras();
    for (auto i : *_characters) {
        const ecs::Entity entity = _characters->GetEntity(i);
        entity.Del<Moving>();
        entity.Del<Controllable>();
        entity.Del<Shooting>();
        // The run is over: the figure stops running (it would run on the spot on its zone) and
        // cheers.
        if (AnimationData* animation = AnimationOf(_characters->Get1(i))) {
            animation->SetRunning(false);
            animation->PlayWin();
        }
    }
    // Written at once, so the win counts even if the app is closed on the win screen.
    Progress::AddMoney(_gameData->Money);
    Progress::AdvanceLevel();
    LossStreak::Clear();

    // The figure has just landed on its zone: the run's counter takes in the zone's award, and the
    // panel waits a beat so both are seen before it covers them.
    const bool landed = from == States::FinalAnimation;
    if (landed) _ui->CountMoney(_gameData->Money);
    WinScreen* screen = _ui->WinScreen.Get();
    if (!screen) return;
    screen->Show(true);
    if (landed) screen->HoldContent(_configuration->WinScreenDelay);
    // Every third level (0, 3, 6, ...) offers to double the coins with a rewarded ad.
    const bool doubleOffer = _gameData->Level % 3 == 0;
    SetActive(screen->DoubleCoinsRoot, doubleOffer);
    SetActive(screen->NormalRoot, !doubleOffer);
    screen->ShowCoins(_gameData->Money);
}

void ChangeStateSystem::EnterLose(States from) {
    AnalyticsWrapper::LogLevelFail(_gameData->Level);
    HideRunExtras();
    for (auto i : *_characters) {
        const ecs::Entity entity = _characters->GetEntity(i);
        if (AnimationData* animation = AnimationOf(_characters->Get1(i))) animation->PlayDeath();
        // Shooting stays: the shooting system fires only while Playing.
        entity.Del<Moving>();
        entity.Del<Controllable>();
    }
    // A level lost again and again brings the offer to skip it, in place of the lose screen. One
    // run is one loss, however many of its ends ask for it (a fall and a wall in the same moment):
    // counted twice, a first loss would bring the offer over the lose screen it has just shown.
    if (from != States::Lose) LossStreak::Record(_gameData->Level);
    UnlockScreen* skip = _ui->UnlockScreen.Get();
    if (skip && LossStreak::OfferSkip(*_configuration))
        skip->Show(true);
    else if (LoseScreen* screen = _ui->LoseScreen.Get())
        screen->Show(true);
}

void ChangeStateSystem::EnterFinalAnimation() {
    // Nothing of the finale waits for the player: there is no run left to pause.
    HideRunControls();
    AdditionalCubeScreen* offer = _ui->AdditionalCubeScreen.Get();
    if (!offer || !Helper::ExtraCubeOfferAt(*_configuration, _gameData->Level)) {
        _world->NewEntity().Get<CreateFinalAwardEvent>();
        return;
    }
    // The character waits at the finish line while the offer shows; the finale is built once it has
    // ended, from the kill count its extra cubes raised (StartFinalAnimationSystem).
    _gameData->FinaleOnHold = true;
    for (auto i : *_player) {
        _player->GetEntity(i).Del<Moving>();
        if (AnimationData* animation = AnimationOf(_player->Get1(i))) animation->SetRunning(false);
    }
    offer->Show(true);
}

// ---- StartGameInputSystem ----

void StartGameInputSystem::Run() {
    if (_gameData->State != States::BeforeStart) return;
    // A press on the menu's buttons belongs to them, and so does one that closed a panel in this
    // frame (the settings screen's close control), though nothing is under the finger any more.
    if (engine::Input::IsPointerOverControl() || engine::Input::IsPressOnControl()) return;
    // Only a press made in this frame: a finger already down when the level loaded is no tap.
    if (!engine::Input::GetMouseButtonDown(0)) return;
    _world->NewEntity().Get<ChangeStateEvent>().value = States::Playing;
}

// ---- CheckWinSystem ----

void CheckWinSystem::Run() {
    if (_gameData->State != States::Playing) return;
    PlayerView* player = _gameData->Player.Get();
    engine::Transform* finish = _sceneData->FinishPosition.Get();
    if (!player || !finish) return;
    if (player->GetTransform().Position().z > finish->Position().z)
        _world->NewEntity().Get<ChangeStateEvent>().value = States::FinalAnimation;
}

// ---- RunProgressSystem ----

void RunProgressSystem::Run() {
    if (_gameData->State != States::Playing || !_display) return;
    const PlayerView* player = _gameData->Player.Get();
    const engine::Transform* start = _sceneData->StartPosition.Get();
    const engine::Transform* finish = _sceneData->FinishPosition.Get();
    if (!player || !start || !finish) return;
    const float length = finish->Position().z - start->Position().z;
    // A finish at (or behind) the start leaves nothing to measure: the bar stays as it is.
    if (!(length > 0)) return;
    const float fraction = (player->GetTransform().Position().z - start->Position().z) / length;
    _display->ShowProgress(std::clamp(fraction, 0.0f, 1.0f));
}

}  // namespace game
