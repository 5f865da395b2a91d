/*
 * Binds the type names written in asset files to the C++ classes behind them, so that loading can
 * go from a name to a class. RegisterAllTypes is the guarded way in: its first call runs the
 * engine modules' registrations and then RegisterGameTypes. That function registers the game's
 * asset types and then its components, leaving the screens to RegisterScreenTypes and the outside
 * services to the sdk's own function. It also adds one timeline operation and the dump sections,
 * so a single call prepares loading and dumping together.
 */
#include "game/level/game_types.h"

#include "engine/anim/anim_module.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_module.h"
#include "engine/core/type_registry.h"
#include "engine/physics/physics.h"
#include "engine/render/render_module.h"
#include "engine/ui/controls.h"
#include "game/combat/shooting.h"
#include "game/contact/falls_and_hits.h"
#include "game/core/balance_asset.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"
#include "game/core/scene_data.h"
#include "game/core/tutorial_view.h"
#include "game/finale/final_award.h"
#include "game/finale/final_cube.h"
#include "game/finale/final_plane.h"
#include "game/level/boot.h"
#include "game/level/dump_sections.h"
#include "game/level/game.h"
#include "game/levelgen/segment.h"
#include "game/motion/camera_rig.h"
#include "game/presentation/character_animation.h"
#include "game/presentation/game_sounds.h"
#include "game/presentation/voxel_picture.h"
#include "game/presentation/wobble.h"
#include "game/services/loading_screen.h"
#include "game/ui/ui.h"
#include "sdk/sdk_types.h"
#include "sdk/service_settings.h"

namespace game {

// Has no guard of its own: a direct call after RegisterAllTypes would run each registration again.
// The quoted name is what asset files depend on, so a class can be renamed in C++ as long as its
// string stays the same.
void RegisterGameTypes() {
    using engine::TypeRegistry;
    // Assets
    TypeRegistry::RegisterAsset<Configuration>("Configuration");
    TypeRegistry::RegisterAsset<ColorSchemes>("ColorSchemes");
    TypeRegistry::RegisterAsset<sdk::ServiceSettings>("ServiceSettings");
    TypeRegistry::RegisterAsset<BalanceAsset>("BalanceAsset");
    // SpawnPlayerSystem reaches this asset through a dynamic_cast from Configuration's
    // CameraSettings; an asset of another class gives null there, and the rig gets no starting
    // preset.
    TypeRegistry::RegisterAsset<CameraSettings>("CameraSettings");
    TypeRegistry::RegisterAsset<SegmentAsset>("SegmentAsset");
    // Components: core
    TypeRegistry::RegisterComponent<SceneData>("SceneData");
    TypeRegistry::RegisterComponent<Coin>("Coin");
    TypeRegistry::RegisterComponent<Multiplier>("Multiplier");
    TypeRegistry::RegisterComponent<GravitableNonDestroy>("GravitableNonDestroy");
    TypeRegistry::RegisterComponent<Destroyable>("Destroyable");
    TypeRegistry::RegisterComponent<Collectable>("Collectable");
    TypeRegistry::RegisterComponent<ObstacleView>("ObstacleView");
    TypeRegistry::RegisterComponent<Enemy>("Enemy");
    TypeRegistry::RegisterComponent<Tnt>("Tnt");
    TypeRegistry::RegisterComponent<SyncToPlayer>("SyncToPlayer");
    TypeRegistry::RegisterComponent<AnimationData>("AnimationData");
    // SpawnPlayerSystem looks for this component on the character's copy; without it the copy is
    // destroyed and no character is spawned.
    TypeRegistry::RegisterComponent<PlayerView>("PlayerView");
    TypeRegistry::RegisterComponent<TutorialView>("TutorialView");
    TypeRegistry::RegisterComponent<CacheOnDisable>("CacheOnDisable");
    // Components: contact
    TypeRegistry::RegisterComponent<DeathDetector>("DeathDetector");
    // Components: combat
    TypeRegistry::RegisterComponent<BulletView>("BulletView");
    // Components: the level's orchestration
    TypeRegistry::RegisterComponent<Boot>("Boot");
    // Its start routine builds the level only when both of its reflected references, SceneData and
    // Configuration, are set.
    TypeRegistry::RegisterComponent<Game>("Game");
    // Components: services
    TypeRegistry::RegisterComponent<LoadingScreen>("LoadingScreen");
    // Components: presentation
    TypeRegistry::RegisterComponent<AnimatorAnimationData>("AnimatorAnimationData");
    TypeRegistry::RegisterComponent<AlienAnimationData>("AlienAnimationData");
    TypeRegistry::RegisterComponent<Voxel>("Voxel");
    TypeRegistry::RegisterComponent<CubeImage>("CubeImage");
    TypeRegistry::RegisterComponent<Wobble>("Wobble");
    TypeRegistry::RegisterComponent<AddForce>("AddForce");
    TypeRegistry::RegisterComponent<GameSounds>("GameSounds");
    TypeRegistry::RegisterComponent<ClickSound>("ClickSound");
    // Components: motion
    TypeRegistry::RegisterComponent<CameraStaff>("CameraStaff");
    // Components: ui (the screen root, every screen and their widgets)
    RegisterScreenTypes();
    // Components: level generation
    TypeRegistry::RegisterComponent<Segment>("Segment");
    // Components: finale
    TypeRegistry::RegisterComponent<FinalPlane>("FinalPlane");
    TypeRegistry::RegisterComponent<FinalAward>("FinalAward");
    TypeRegistry::RegisterComponent<Zone>("Zone");
    // The OnFinish operation below casts its component to FinalCube unchecked, so this name must
    // stay bound to that class.
    TypeRegistry::RegisterComponent<FinalCube>("FinalCube");
    // A stair cube's timeline calls it when the cube lands in its place.
    engine::TimelineOperations::Register("FinalCube", "OnFinish",
                                         [](engine::Component& c) { static_cast<FinalCube&>(c).OnFinish(); });
    // Components: outside services
    sdk::RegisterSdkTypes();

    // Registered with the types so that every program that can load the game can also dump it.
    RegisterDumpSections();
}

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call made from within one of the registrations returns at
    // once instead of starting them over.
    done = true;
    engine::RegisterAssetTypes();
    engine::RegisterRenderTypes();
    engine::RegisterAudioTypes();
    engine::RegisterAnimTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterUiTypes();
    RegisterGameTypes();
}

}  // namespace game
