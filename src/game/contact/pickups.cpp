/*
 * Turns Collect marks into rewards: coins add up in GameData.Money, while gates can only raise
 * GameData.Multiplier. A null display skips the screen calls and sounds, but the reward, the
 * effect and the removal still happen.
 */
#include "game/contact/pickups.h"

#include "ecs/world.h"
#include "engine/core/runtime.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"

namespace game {

void CollectCoinSystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity entity = _filter->GetEntity(i);
        // A coin whose object is gone pays nothing, yet its entity is still removed below.
        if (Coin* coin = _filter->Get1(i).value.Get()) {
            const engine::Transform& at = coin->GetTransform();
            _gameData->Money += _configuration->AmountPerGem;
            if (_display) {
                _display->CoinCollected(at.Position(), _gameData->Money);
                _display->PlayOneShot(_configuration->CollectGem);
            }
            Helper::SpawnCached(_configuration->CollectCoinEffect, at.Position(), at.Rotation());
            // Comes last because `at` refers to the coin's own transform.
            engine::Destroy(coin->GetSceneObject());
        }
        entity.Del<CoinRef>();
        entity.Destroy();
    }
}

void CollectMultiplierSystem::Run() {
    for (auto i : *_filter) {
        const ecs::Entity entity = _filter->GetEntity(i);
        if (Multiplier* gate = _filter->Get1(i).value.Get()) {
            const engine::Transform& at = gate->GetTransform();
            // Gates of 2, 3 and 2 in that order leave the multiplier at 3; the last one still
            // plays its sound and effect.
            if (_gameData->Multiplier < gate->Value) {
                if (_display) {
                    _display->ShowMultiplier(gate->Value > 1, gate->Icon);
                    _display->AnnounceMultiplier(gate->Value);
                }
                _gameData->Multiplier = gate->Value;
            }
            if (_display) _display->PlayOneShot(_configuration->GateSound);
            Helper::SpawnCached(_configuration->CollectMultiplierEffect, at.Position(), at.Rotation());
            engine::Destroy(gate->GetSceneObject());
        } else {
            entity.Destroy();  // the gate is gone already: nothing would take its entity with it
            continue;
        }
        // Without MultiplierRef the entity no longer matches the filter, so this gate is not
        // collected again.
        entity.Del<MultiplierRef>();
    }
}

}  // namespace game
