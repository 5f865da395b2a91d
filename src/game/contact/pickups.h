#pragma once
// Coin and multiplier pickups. Whatever reaches a coin or a gate (a ray of the obstacle scan, a ray
// of the character's ground probe, a bullet that strikes a coin) marks its entity with Collect; these
// systems run after all of them and carry the pickups out in the same frame, each once however many
// rays reached it.
#include "ecs/systems.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/run_display.h"

namespace game {

// Each coin with Collect: GameData.Money + Configuration.AmountPerGem, flown from the coin to the
// run screen's coin counter; Configuration.CollectGem played (while sound is on) and
// CollectCoinEffect shown at the coin; then the coin's object and entity go.
class CollectCoinSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_gameData);
        in(_display);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    GameData* _gameData = nullptr;
    RunDisplay* _display = nullptr;
    ecs::Filter<ecs::Inc<CoinRef, Collect>>* _filter = nullptr;
};

// Each gate with Collect: a Value above GameData.Multiplier becomes the multiplier, and the run
// screen shows the gate's icon (only for a value above 1) and announces the new value big; any gate plays GateSound and
// shows CollectMultiplierEffect at the gate. Then the gate's object goes, and its entity with it.
class CollectMultiplierSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_gameData);
        in(_display);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    GameData* _gameData = nullptr;
    RunDisplay* _display = nullptr;
    ecs::Filter<ecs::Inc<MultiplierRef, Collect>>* _filter = nullptr;
};

}  // namespace game
