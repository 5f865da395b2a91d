#pragma once
// The components systems put on entities: plain value records, no behaviour. An empty struct is a tag.
//
// Conventions: angles in degrees; the cylinder's axis is world Z through the origin, the character runs
// toward +Z. A `...Ref` component points from an entity to the scene object that shows it; the pointed-at
// object can be destroyed at any time, so every use tests the Ref first. An `...Event` component is a
// request posted on an entity of its own; its consumer destroys that entity. HitEvent alone is
// one-frame: the frame group removes it from every entity at the end of each run.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "game/core/enums.h"
#include "game/core/forward.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

// ---- position, motion and the character ----

// Position on the cylinder: Angle around the axis from +X toward +Y, Radius from the axis, Z along it.
struct Polar {
    float Angle;
    float Radius;
    float Z;
};

// The transform that shows the entity.
struct TransformRef {
    engine::Ref<engine::Transform> value;
};

// Where one ground probe's rays start and where they point, for an object at a Polar with transform
// axes Forward and Right (game/motion/ground_probe.h makes them). Rays start Length - D / 2 above
// the object's position (D = VerticalDistance) and end D / 2 below it.
struct ProbeGrid {
    glm::vec3 Corner{0};   // origin of ray (0, 0)
    glm::vec3 Forward{0};  // the transform's forward axis
    glm::vec3 Right{0};    // the transform's right axis
    glm::vec3 Down{0};     // from the polar position straight towards the axis
    float Step = 0;        // spacing of the rays along Forward and Right
    float Length = 0;      // D + lead
    int Count = 0;         // rays per row and per column; Count x Count rays

    // Ray (i along Right, j along Forward), 0 <= i, j < Count.
    glm::vec3 Origin(int i, int j) const {
        return Corner + Forward * (static_cast<float>(j) * Step) + Right * (static_cast<float>(i) * Step);
    }
};

// What one ground probe under the entity found (CubeGravitySystem): the grid it cast, the box round
// its rays and what they met, kept so that the same grid cast again in surroundings that have not
// changed since need not cast a ray.
struct GroundMemory {
    ProbeGrid Grid;
    std::uint32_t Mask = 0;
    glm::vec3 Lo{0.0f}, Hi{0.0f};
    float Highest = 0;    // max(0, the highest ground a ray met)
    bool Missed = false;  // some ray met nothing: it counts as the fall radius
    bool Valid = false;   // what the rays would meet now, as of physics change count Seen
    std::uint64_t Seen = 0;
    // What the grid was made from: the same again makes the same grid, so it need not be worked out.
    const engine::Transform* Transform = nullptr;
    std::uint32_t Version = 0;
    float Angle = 0, Radius = 0, Z = 0;
    float HalfSize = 0, Distance = 0;
};

// Where the entity was placed last (PolarToPositionSystem): the transform, its version right after
// the write, and the Polar written.
struct Placement {
    const engine::Transform* Transform = nullptr;
    std::uint32_t Version = 0;
    float Angle = 0, Radius = 0, Z = 0;
};

// The gravity systems keep the entity on the surface below it.
struct Gravitable {
    // The last two probes: an object at rest may settle between two radii an ulp apart, frame by
    // frame, and each of them finds the same ground again.
    std::array<GroundMemory, 2> Ground;
    std::uint8_t NewestGround = 0;
    Placement Placed;
};

// The entity runs forward along the axis.
struct Moving {};

// Steering state: the angle when steering began, and the offset steered since.
struct Controllable {
    float StartAngle;
    float Diff;
};

// The character's entity (one per level).
struct PlayerRef {
    engine::Ref<game::PlayerView> view;
};

// The character's upgrade levels, indexes into the damage and rate-of-fire balance tables.
struct PlayerBalance {
    int Damage;
    int RateOfFire;
};

// The character fires while it has this.
struct Shooting {
    float TimeFromLastShoot;  // seconds
};

// The entity's transform turns with the character.
struct SyncToPlayerRotation {};

// ---- events ----

struct ChangeStateEvent {
    States value;
};

// (Re)create the character with this index into Configuration.Players, taken modulo its length.
struct SpawnPlayerEvent {
    int value;
};

// Build the finale: the award object and the staircase.
struct CreateFinalAwardEvent {};

// The extra-cube offer has ended.
struct StartFinalAnimation {};

// One extra cube granted by the extra-cube offer.
struct AddNewCubeEvent {};

// One-frame, on the hit object's own entity: a bullet hit it in this frame.
struct HitEvent {};

// ---- references from entities to their scene objects ----

struct CoinRef {
    engine::Ref<game::Coin> value;
};
struct MultiplierRef {
    engine::Ref<game::Multiplier> value;
};
struct CollectableRef {
    engine::Ref<game::Collectable> value;
};
// What a hit changes on a cube, read from the cube once, when it becomes an entity, and laid out so
// that a hit walks every cube without looking anything up: each renderer that shows its pictures, with
// the materials that show each picture of its Faces, in their order (nullptr where a face is no
// picture: the renderer keeps what it shows). Cubes of one kind share those lists.
struct CubeFace {
    engine::Ref<engine::MeshRenderer> Renderer;
    std::span<engine::Material* const> Looks;
};
struct CubeFaces {
    std::vector<CubeFace> Renderers;
};
struct DestroyableRef {
    engine::Ref<game::Destroyable> value;
    float Health;  // the object's starting health
};
struct EnemyRef {
    engine::Ref<game::Enemy> value;
};
struct TntRef {
    engine::Ref<game::Tnt> value;
};
struct ObstacleRef {
    engine::Ref<game::ObstacleView> value;
};

// ---- health, destruction and pickups ----

struct Health {
    float value;
};

// Request to destroy a destroyable object.
struct Destroy {};

// The object has been destroyed; filters exclude it with this.
struct Destroyed {};

// A coin or multiplier was touched and is to be collected.
struct Collect {};

// The character entered this enemy's detector.
struct PlayerCollision {};

// ---- bullets ----

struct Bullet {
    float TimeLeft;  // seconds until the bullet ends by itself
    engine::Ref<game::BulletView> BulletView;
};

// The bullet is parked, inactive, ready for reuse.
struct Pooled {};

// The bullet has ended.
struct Dead {
    DeadReason Reason;
};

// What the bullet struck.
struct CollisionEnter {
    engine::Ref<engine::SceneObject> gameObject;
};

}  // namespace game
