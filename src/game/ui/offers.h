#pragma once
// The two offers that trade a rewarded video for a benefit, each with a decline button that shows
// only after 3 seconds, and the two systems that carry the extra-cube offer into the level.
//
// UnlockScreen, the skip-level offer: after the same level has been lost a few times in a row (see
// screen_flows.h) it stands in for the lose screen. A video watched to the end counts the level as
// passed and loads the next one (with an interstitial attempt, which the ad rules skip so soon after
// a rewarded video); declining plays the level again, without an interstitial.
//
// AdditionalCubeScreen, the extra-cube offer: it holds the finish of some levels. A video watched to
// the end raises Configuration.AdditionalCubesAmount AddNewCubeEvents one by one, SpawnSpeed a
// second, then ends the offer; declining ends it at once. Every showing ends in exactly one
// StartFinalAnimation. The extra cubes join the run's kill count, so the staircase of the finish,
// built once the offer has ended, is taller by half of them.
#include "ecs/systems.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "engine/rx/one_shot.h"
#include "engine/ui/controls.h"
#include "game/core/components.h"
#include "game/core/game_data.h"
#include "game/ui/screens.h"

namespace game {

class UI;

class UnlockScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(UnlockScreen)

    engine::Ref<engine::UiImage> Preview;  // the offer's picture (the designer's)
    engine::Ref<engine::Button> ButtonReceive;
    engine::Ref<engine::Button> NoThanks;

    static constexpr float NoThanksDelay = 3;  // game seconds

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    // A video still playing grants nothing once the offer is gone.
    void OnDisable() override;
    void Show(bool state) override;

    // Asks for the rewarded video "UnlockScreen"; watched to the end, the stored level advances and
    // the next level loads with an interstitial attempt. Refused, the offer stays as it is.
    void OnReceiveClick();
    // The same level again, without an interstitial.
    void OnNoThanksClick();
    // As the decline control, once it shows.
    void Back() override;

private:
    engine::Subscription _reward;
    bool _leaving = false;  // one load per showing
};

class AdditionalCubeScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(AdditionalCubeScreen)

    engine::Ref<engine::Text> _cubeAmount;  // "+20<sprite=0>"
    engine::Ref<engine::Button> NoThanks;
    engine::Ref<engine::Button> AddCubeButton;
    float SpawnSpeed = 16;  // extra cubes a second (at least 2)

    static constexpr float NoThanksDelay = 3;  // game seconds

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnDisable() override;
    // Shown, a fresh showing: the amount, the video button usable, the decline button after 3 s.
    void Show(bool state) override;

    // Asks for the rewarded video "AdditionalCubeScreen" (the button stays disabled meanwhile);
    // watched to the end, the extra cubes come; refused, the button is usable again.
    void OnAddCubeClick();
    // Ends the offer at once: StartFinalAnimation, then the screen hides.
    void OnNoThanksClick();
    // As the decline control, once it shows (not while the extra cubes come).
    void Back() override;

private:
    engine::Routine ExtraCubes();
    // StartFinalAnimation on a new entity and the screen hidden, once per showing.
    void End();

    engine::Subscription _reward;
    bool _ended = true;
};

// Each AddNewCubeEvent adds one cube to the run's kill count (GameData.KilledCubes, held at the top
// of the int range) and the run screen's cube counter shows the new count. Destroys the events.
class AddNewCubeSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_events);
        in(_gameData);
        in(_ui);
    }
    void Run() override;

private:
    ecs::Filter<ecs::Inc<AddNewCubeEvent>>* _events = nullptr;
    GameData* _gameData = nullptr;
    UI* _ui = nullptr;
};

// When the extra-cube offer has ended (StartFinalAnimation): shows the run screen's progress group and
// destroys the events; and when the finish was held for the offer (GameData.FinaleOnHold), lets it go
// on: the character runs again and the finale is built (CreateFinalAwardEvent) from the kill count the
// extra cubes raised.
class StartFinalAnimationSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_filter);
        in(_gameData);
        in(_ui);
        in(_world);
        in(_player);
    }
    void Run() override;

private:
    ecs::Filter<ecs::Inc<StartFinalAnimation>>* _filter = nullptr;
    GameData* _gameData = nullptr;
    UI* _ui = nullptr;
    ecs::World* _world = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef>>* _player = nullptr;
};

}  // namespace game
