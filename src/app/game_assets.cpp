#include "app/game_assets.h"

#include "engine/assets/asset_database.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace app {

bool LoadGameAssets(const std::string& dir) {
    engine::AssetDatabase& assets = engine::AssetDatabase::Get();
    // Scenes are checked as they load: the start reads none but the boot scene and the first level.
    if (!assets.LoadAll(dir, engine::AssetDatabase::Scenes::OnLoad)) return false;
    engine::Runtime::Get().SetSceneLoader([](const std::string& name, engine::Scene& scene) {
        return engine::AssetDatabase::Get().LoadScene(name, scene);
    });
    // Without the matrix every layer would touch every other: bullets would stop at the gates and
    // set off the enemies' detectors.
    if (const auto* layers = assets.Find<engine::PhysicsLayers>("physics/layers")) engine::Physics::SetLayers(*layers);
    return true;
}

}  // namespace app
