/*
 * Runs two rewarded-video offers and the systems that bring the cube offer's result into the
 * level. Each screen holds its video request in _reward, dropped when the screen is disabled, and
 * a flag that lets one outcome through per showing. UnlockScreen ends in a level load.
 * AdditionalCubeScreen talks to the level through one-off event entities: AddNewCubeSystem turns
 * cube events into kills, and StartFinalAnimationSystem takes the closing event and releases a
 * held finish. Show(true) must come first, since it resets the flags and starts the wait for the
 * decline button.
 */
#include "game/ui/offers.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/services/ads_wrapper.h"
#include "game/services/level_loading.h"
#include "game/services/progress.h"
#include "game/ui/screen_flows.h"
#include "game/ui/ui.h"

namespace game {
namespace {

// Logs under the caller's name and returns null when nothing is registered, so callers must test
// the result.
AdsWrapper* Ads(const char* who) {
    AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    if (!ads) engine::Log::Error("{}: no ads wrapper is registered", who);
    return ads;
}

}  // namespace

// ---- UnlockScreen ----

void UnlockScreen::Reflect(engine::Reflector& r) {
    r("Preview", Preview);
    r("ButtonReceive", ButtonReceive);
    r("NoThanks", NoThanks);
}

void UnlockScreen::Start() {
    if (engine::Button* receive = ButtonReceive.Get())
        receive->OnClick.AddListener(*this, [this] { OnReceiveClick(); });
    if (engine::Button* no = NoThanks.Get()) no->OnClick.AddListener(*this, [this] { OnNoThanksClick(); });
}

void UnlockScreen::OnDisable() { _reward.Dispose(); }

void UnlockScreen::Show(bool state) {
    Screen::Show(state);
    if (!state) return;
    // Set again for each showing; left true from the last one, it would make both buttons dead.
    _leaving = false;
    // A wait left from an earlier showing is stopped first, or it could bring the button up before
    // this showing's delay has passed.
    StopRoutine("ShowNoThanks");
    StartRoutine(ShowButtonAfter(NoThanks, NoThanksDelay), "ShowNoThanks");
}

void UnlockScreen::OnReceiveClick() {
    if (_leaving) return;
    AdsWrapper* ads = Ads("UnlockScreen");
    if (!ads) return;
    // A second press drops the earlier request's subscription before asking again, so one press
    // cannot be answered twice.
    _reward.Dispose();
    _reward =
        RequestVideo(*ads, "UnlockScreen")
            .Subscribe(
                [this](bool granted) {
                    // A refusal leaves the flag clear, so the player can still ask again or
                    // decline.
                    if (!granted || _leaving) return;
                    _leaving = true;
                    // The level counts as passed: the next one loads, and its losses count anew.
                    LossStreak::Clear();
                    // Must come before the load, because LoadLevel reads the stored level: with 4
                    // stored, 5 is written and then loaded.
                    Progress::AdvanceLevel();
                    Helper::LoadLevel(true);
                },
                [](const std::string& error) { engine::Log::Error("UnlockScreen: rewarded video: {}", error); }, [] {});
    _reward.AddTo(*this);
}

void UnlockScreen::Back() {
    // Until the decline button shows, going back does nothing, so it cannot be used to skip the
    // delay.
    if (Showing(NoThanks)) OnNoThanksClick();
}

void UnlockScreen::OnNoThanksClick() {
    if (_leaving) return;
    // Set before the load so that neither a second press nor a late video answer starts another
    // one.
    _leaving = true;
    _reward.Dispose();
    Helper::LoadLevel(false);
}

// ---- AdditionalCubeScreen ----

void AdditionalCubeScreen::Reflect(engine::Reflector& r) {
    r("_cubeAmount", _cubeAmount);
    r("NoThanks", NoThanks);
    r("AddCubeButton", AddCubeButton);
    r("SpawnSpeed", SpawnSpeed);
    // The pace divides a second; below 2 a second the offer would keep the finish waiting too long.
    if (r.IsLoading() && !(SpawnSpeed >= 2)) r.Error(r.Pointer() + "/SpawnSpeed", "must be at least 2 cubes a second");
}

void AdditionalCubeScreen::Start() {
    if (engine::Button* no = NoThanks.Get()) no->OnClick.AddListener(*this, [this] { OnNoThanksClick(); });
    if (engine::Button* add = AddCubeButton.Get()) add->OnClick.AddListener(*this, [this] { OnAddCubeClick(); });
}

void AdditionalCubeScreen::OnDisable() { _reward.Dispose(); }

void AdditionalCubeScreen::Show(bool state) {
    Screen::Show(state);
    if (!state) return;
    // The flag starts true, so End does nothing before the first showing. Clearing it here arms
    // the one StartFinalAnimation of this showing.
    _ended = false;
    const Configuration* configuration = engine::Services::Get<Configuration>();
    const int amount = configuration ? configuration->AdditionalCubesAmount : 0;
    if (_cubeAmount) _cubeAmount->SetText(fmt::format("+{}<sprite=0>", amount));
    if (AddCubeButton) AddCubeButton->Interactable = true;
    // Cubes still being paid out by an earlier showing would run on into this one and end it
    // early.
    StopRoutine("ExtraCubes");
    StopRoutine("ShowNoThanks");
    StartRoutine(ShowButtonAfter(NoThanks, NoThanksDelay), "ShowNoThanks");
}

void AdditionalCubeScreen::OnAddCubeClick() {
    // The button's Interactable flag doubles as the mark of a request in progress. It stays off
    // after a grant, so the cubes are paid out once.
    if (_ended || (AddCubeButton && !AddCubeButton->Interactable)) return;
    if (AddCubeButton) AddCubeButton->Interactable = false;
    AdsWrapper* ads = Ads("AdditionalCubeScreen");
    if (!ads) {
        if (AddCubeButton) AddCubeButton->Interactable = true;
        return;
    }
    _reward.Dispose();
    _reward =
        RequestVideo(*ads, "AdditionalCubeScreen")
            .Subscribe(
                [this](bool granted) {
                    // Declining sets _ended, so an answer that arrives afterwards starts no cubes.
                    if (_ended) return;
                    if (granted)
                        StartRoutine(ExtraCubes(), "ExtraCubes");
                    else if (AddCubeButton)
                        AddCubeButton->Interactable = true;
                },
                [](const std::string& error) { engine::Log::Error("AdditionalCubeScreen: rewarded video: {}", error); },
                [] {});
    _reward.AddTo(*this);
}

void AdditionalCubeScreen::OnNoThanksClick() { End(); }

void AdditionalCubeScreen::Back() {
    if (Showing(NoThanks)) OnNoThanksClick();
}

engine::Routine AdditionalCubeScreen::ExtraCubes() {
    // From here the offer ends by itself: the decline button goes for good.
    StopRoutine("ShowNoThanks");
    // Back tests whether this button shows, so hiding it also blocks leaving by Back while the
    // cubes come.
    if (NoThanks) NoThanks->GetSceneObject().SetActive(false);
    const Configuration* configuration = engine::Services::Get<Configuration>();
    const int amount = configuration ? configuration->AdditionalCubesAmount : 0;
    // At a SpawnSpeed of 16 this is 0.0625 s, so 20 cubes take 1.25 s. The wait follows the last
    // cube too, which puts End one interval after it; an amount of 0 goes straight to End.
    const double interval = 1.0 / SpawnSpeed;
    for (int i = 0; i < amount; ++i) {
        if (ecs::World* world = LevelWorld("AdditionalCubeScreen")) world->NewEntity().Get<AddNewCubeEvent>();
        co_await engine::Seconds{interval};
    }
    End();
}

void AdditionalCubeScreen::End() {
    if (_ended) return;
    // Set before anything else, so that a repeated End cannot raise a second event. The event is
    // raised whether the cubes were paid out or the offer was declined.
    _ended = true;
    if (ecs::World* world = LevelWorld("AdditionalCubeScreen")) world->NewEntity().Get<StartFinalAnimation>();
    Show(false);
}

// ---- AddNewCubeSystem ----

void AddNewCubeSystem::Run() {
    // Several events in one run each add a cube, but the counter on the screen is refreshed once,
    // after the last.
    bool added = false;
    for (auto i : *_events) {
        _gameData->KilledCubes = SaturatingAdd(_gameData->KilledCubes, 1);
        _events->GetEntity(i).Destroy();
        added = true;
    }
    if (added)
        if (GameScreen* run = _ui->GameScreen.Get()) SetCounter(run->KilledCubes, _gameData->KilledCubes);
}

// ---- StartFinalAnimationSystem ----

void StartFinalAnimationSystem::Run() {
    // However many events wait, they count as one ending; they are destroyed here so that the next
    // run does not see them again.
    bool ended = false;
    for (auto i : *_filter) {
        _filter->GetEntity(i).Destroy();
        ended = true;
    }
    if (!ended) return;
    if (GameScreen* run = _ui->GameScreen.Get())
        if (run->ProgressRoot) run->ProgressRoot->SetActive(true);
    // Without a hold there is no finish to release, and the run ends after showing the progress
    // group.
    if (!_gameData->FinaleOnHold) return;
    // Cleared before the state test, so a run that has already left FinalAnimation drops the hold
    // for good and builds no finale.
    _gameData->FinaleOnHold = false;
    if (_gameData->State != States::FinalAnimation) return;
    for (auto i : *_player) {
        _player->GetEntity(i).Get<Moving>();
        const PlayerView* view = _player->Get1(i).view.Get();
        if (AnimationData* animation = view ? view->Animation.Get() : nullptr) animation->SetRunning(true);
    }
    // Raised after the loop, so there is one award event whatever the number of player entities.
    _world->NewEntity().Get<CreateFinalAwardEvent>();
}

}  // namespace game
