// The frame of the game: every system of a level, in the order they run.
//
// Init systems act once, while the group initialises; run systems are called on every frame. Systems
// never call one another; they talk through components, GameData and event entities. An event posted
// by a system above ChangeStateSystem is applied in the same frame, one posted below it (or by a scene
// object between frames) in the next.
//
// Lines in the comment block are systems whose subsystems are not part of the game yet; each becomes a
// code line at its place when its subsystem lands.
#include "game/level/frame.h"

#include "game/combat/destruction.h"
#include "game/combat/shooting.h"
#include "game/contact/falls_and_hits.h"
#include "game/contact/obstacle_scan.h"
#include "game/contact/pickups.h"
#include "game/core/components.h"
#include "game/finale/final_stairs.h"
#include "game/level/level_setup.h"
#include "game/level/state.h"
#include "game/levelgen/generate_level.h"
#include "game/motion/camera_rig.h"
#include "game/motion/ground_probe.h"
#include "game/motion/polar_to_position.h"
#include "game/motion/steering.h"
#include "game/ui/offers.h"
#include "game/ui/tuning.h"

namespace game {

void AddFrameSystems(ecs::Systems& systems) {
    // One line a system, aligned as a table so the frame reads as one list: clang-format would
    // break the columns apart.
    // clang-format off
    systems.Add(std::make_unique<InitializeSystem>());                 //  1 (init) level set-up, first events
    systems.Add(std::make_unique<GenerateLevelSystem>());              //  2 (init) track from segment templates
    systems.Add(std::make_unique<SpawnPlayerSystem>());                //  3 the character, on SpawnPlayerEvent
    systems.Add(std::make_unique<StartGameInputSystem>());             //  4 the first tap starts the run
    systems.Add(std::make_unique<RaycastCollisionAnalyzeSystem>());    //  5 scan ahead for obstacles, pickups
    systems.Add(std::make_unique<PlayerGravitySystem>());              //  6 the character on what lies below
    systems.Add(std::make_unique<CubeGravitySystem>());                //  7 loose objects fall onto the cylinder
    systems.Add(std::make_unique<AnalyzeBulletSystem>());              //  8 bullet contacts, posts HitEvent
    systems.Add(std::make_unique<DestroySystem>());                    //  9 objects whose health ran out
    systems.Add(std::make_unique<HitSystem>());                        // 10 reacts to HitEvent on cubes
    systems.Add(std::make_unique<BulletAutoDeadSystem>());             // 11 bullets whose time ran out
    systems.Add(std::make_unique<BulletDestroySystem>());              // 12 ended bullets back to their pool
    systems.Add(std::make_unique<ControlSystem>());                    // 13 the finger: shooting on and off
    systems.Add(std::make_unique<RotationSystem>());                   // 14 turning around the cylinder
    systems.Add(std::make_unique<ShootingSystem>());                   // 15 fires bullets
    systems.Add(std::make_unique<ChangeStateSystem>());                // 16 applies ChangeStateEvent
    systems.Add(std::make_unique<MovingSystem>());                     // 17 forward along the axis
    systems.Add(std::make_unique<CollectCoinSystem>());                // 18 coin pickups
    systems.Add(std::make_unique<CollectMultiplierSystem>());          // 19 multiplier pickups
    systems.Add(std::make_unique<AnalyzeWaterSystem>());               // 20 water on the track
    systems.Add(std::make_unique<PolarToPositionSystem>());            // 21 cylinder coordinates to transforms
    systems.Add(std::make_unique<CameraFixSystem>());                  // 22 camera preset
    systems.Add(std::make_unique<PlayerCollisionExplodeSystem>());     // 23 the character meets an enemy
    systems.Add(std::make_unique<AddNewCubeSystem>());                 // 24a the cube offer's cubes join the kill count
    systems.Add(std::make_unique<StartFinalAnimationSystem>());        // 24 progress group after the cube offer
    systems.Add(std::make_unique<CheckWinSystem>());                   // 25 the finish line
    systems.Add(std::make_unique<CreateFinalAwardSystem>());           // 26 award object and final staircase
    systems.Add(std::make_unique<StopWhenReachLastCubeSystem>());      // 27 end of the final climb, the jump
    systems.Add(std::make_unique<SyncToPlayerRotationSystem>());       // 28 objects turning with the character
    systems.Add(std::make_unique<RunProgressSystem>());                //    the level progress bar
    systems.Add(std::make_unique<DebugSystem>());                      // 29 development keys
    systems.OneFrame<HitEvent>();                                      // 30 HitEvent lives one frame
    // clang-format on
}

}  // namespace game
