#include "app/registration.h"

// A module joins the game the moment its header exists: the table below follows the tree.
#include "engine/assets/asset_database.h"
#if __has_include("engine/render/render_module.h")
#include "engine/render/render_module.h"
#define SPINSHOT_HAS_RENDER 1
#endif
#if __has_include("engine/audio/audio_module.h")
#include "engine/audio/audio_module.h"
#define SPINSHOT_HAS_AUDIO 1
#endif
#if __has_include("engine/anim/anim_module.h")
#include "engine/anim/anim_module.h"
#define SPINSHOT_HAS_ANIM 1
#endif
#if __has_include("engine/physics/physics_module.h")
#include "engine/physics/physics_module.h"
#define SPINSHOT_HAS_PHYSICS 1
#endif
#if __has_include("engine/ui/ui_module.h")
#include "engine/ui/ui_module.h"
#define SPINSHOT_HAS_UI 1
#endif
#if __has_include("game/game_types.h")
#include "game/game_types.h"
#define SPINSHOT_HAS_GAME 1
#endif

namespace engine {
// Every module exposes one of these; declared here too so the table does not depend on which
// header happens to declare it.
void RegisterPhysicsTypes();
void RegisterUiTypes();
}  // namespace engine

namespace app {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterAssetTypes();
#ifdef SPINSHOT_HAS_RENDER
    engine::RegisterRenderTypes();
#endif
#ifdef SPINSHOT_HAS_AUDIO
    engine::RegisterAudioTypes();
#endif
#ifdef SPINSHOT_HAS_ANIM
    engine::RegisterAnimTypes();
#endif
#ifdef SPINSHOT_HAS_PHYSICS
    engine::RegisterPhysicsTypes();
#endif
#ifdef SPINSHOT_HAS_UI
    engine::RegisterUiTypes();
#endif
#ifdef SPINSHOT_HAS_GAME
    game::RegisterGameTypes();
#endif
}

}  // namespace app
