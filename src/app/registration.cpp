#include "app/registration.h"

#include "engine/anim/anim_module.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/physics/physics.h"
#include "engine/render/render_module.h"
#include "engine/ui/controls.h"
#include "game/level/game_types.h"

namespace app {

// One table of every type name the asset files may use: engine modules first, then the game.
void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterAssetTypes();
    engine::RegisterRenderTypes();
    engine::RegisterAudioTypes();
    engine::RegisterAnimTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterUiTypes();
    game::RegisterGameTypes();
}

}  // namespace app
