#pragma once
// Scene objects that the systems see as entities: the things on the track (CylinderObject and its
// subclasses), objects that only turn with the character (SyncToPlayer), and the character itself
// (PlayerView, whose entity SpawnPlayerSystem makes).
//
// A track object gives itself an entity one frame after it starts, so that the level's Game has made
// and registered the world by then, also for objects that exist when the scene loads. The entity
// carries TransformRef and Polar (from the world position) plus whatever the subclass adds in
// OnCreateEntity; a subclass of Destroyable adds Destroyable's components first. When the object goes,
// its entity goes with it, unless a system destroyed the entity first or the world is already gone:
// the handle is tested for liveness before anything is touched.
#include <vector>

#include "ecs/entity.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/routine/routine.h"
#include "game/core/components.h"

namespace engine {
class Collider;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

namespace game {

class CylinderObject;

namespace Helper {
// The coin or multiplier gate that `object` itself is, or nullptr. Only the object's own components
// count: a coin under an obstacle is part of the obstacle. Pickups are collected by touch; they
// never block the way and never hold anything up.
const CylinderObject* PickupOn(const engine::SceneObject& object);
}  // namespace Helper

class CylinderObject : public engine::Behaviour {
public:
    ecs::Entity Entity;  // no entity until CreateEntity

    void Start() override;
    void OnDestroy() override;

    // Gives the object its entity now, in the registered world (nothing, with a log line, when no level
    // has registered one). The start routine calls it unless the entity exists already; the
    // development command that adds a cube calls it directly.
    void CreateEntity();

    // Editing aid for level designers: moves the object onto the cylinder surface. No run-time code
    // calls it.
    void SnapToCylinderSurface();

protected:
    // Called at the end of CreateEntity; each subclass adds its components here.
    virtual void OnCreateEntity() {}

private:
    engine::Routine CreateEntityNextFrame();
};

// A coin: collected by touch, falls onto the surface.
class Coin final : public CylinderObject {
public:
    SPINSHOT_COMPONENT(Coin)

protected:
    void OnCreateEntity() override;
};

// A multiplier gate: the run's coins count Value times when the best gate passed has this value.
class Multiplier final : public CylinderObject {
public:
    SPINSHOT_COMPONENT(Multiplier)

    int Value = 0;
    engine::Asset* Icon = nullptr;  // picture: shown on the run screen when this gate is the best passed

    void Reflect(engine::Reflector& r) override;

protected:
    void OnCreateEntity() override;
};

// A decoration that falls onto the surface and is never shot.
class GravitableNonDestroy final : public CylinderObject {
public:
    SPINSHOT_COMPONENT(GravitableNonDestroy)

protected:
    void OnCreateEntity() override;
};

// Anything the character can shoot down.
class Destroyable : public CylinderObject {
public:
    SPINSHOT_COMPONENT(Destroyable)

    engine::Ref<engine::SceneObject> Dead;   // the destroyed look
    engine::Ref<engine::SceneObject> Alive;  // the intact look
    float Health = 1;

    void Reflect(engine::Reflector& r) override;

    // Shows the destroyed look: activates Dead and deactivates Alive (either may be unset). Put a
    // destroyable's blocking collider under Alive, so the remains no longer stop the character.
    virtual void Destroy();

protected:
    // DestroyableRef (with the starting Health) and Health.
    void OnCreateEntity() override;
};

// A picture cube: blocks the way, is shot down, and is counted for the final staircase.
class Collectable final : public Destroyable {
public:
    SPINSHOT_COMPONENT(Collectable)

    engine::Ref<engine::Transform> NextItemPoint;
    engine::Ref<engine::Collider> Collider;
    std::vector<engine::Ref<engine::MeshRenderer>> Renderers;
    std::vector<engine::Asset*> Faces;  // pictures; the first is shown on every renderer

    void Reflect(engine::Reflector& r) override;

protected:
    void OnCreateEntity() override;
};

// A wall or other obstacle that can be shot down.
class ObstacleView final : public Destroyable {
public:
    SPINSHOT_COMPONENT(ObstacleView)

protected:
    void OnCreateEntity() override;
};

// An enemy: touching its detector loses the run; shot down, it explodes.
class Enemy final : public Destroyable {
public:
    SPINSHOT_COMPONENT(Enemy)

    engine::Ref<engine::Rigidbody> Rigidbody;
    engine::Ref<engine::SceneObject> Detector;  // the trigger that senses the character
    float Radius = 3;                           // explosion radius

    // Impulse given along world +Z (forward along the run) when the enemy is knocked out.
    static constexpr float KnockBack = 10;

    void Reflect(engine::Reflector& r) override;

    // Knocked out: the body falls free (no longer kinematic, under gravity) and is thrown forward by
    // KnockBack, and the detector goes off, so the flying body cannot catch the character. The alive
    // and dead looks are not switched. Called again on a knocked-out enemy, it throws it again.
    void Destroy() override;

protected:
    void OnCreateEntity() override;
};

// An explosive crate.
class Tnt final : public Destroyable {
public:
    SPINSHOT_COMPONENT(Tnt)

    float Radius = 0;  // explosion radius

    void Reflect(engine::Reflector& r) override;

protected:
    void OnCreateEntity() override;
};

// An object that turns with the character (SyncToPlayerRotationSystem). Its entity is made one frame
// after it starts, without looking for an earlier one.
class SyncToPlayer final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(SyncToPlayer)

    ecs::Entity Entity;

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine CreateEntityNextFrame();
};

// The character's animation driver. The systems only call these operations; each character's driver
// (a subclass on its template) turns them into its own animation commands. This base does nothing.
class AnimationData : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(AnimationData)

    virtual void SetHasTaken(bool /*state*/) {}  // riding on cubes (true) or on the ground
    virtual void SetRunning(bool /*state*/) {}
    virtual void PlayWin() {}
    virtual void PlayDeath() {}
    virtual void PlayJump(float /*jumpTime*/) {}
};

// The character. SpawnPlayerSystem makes its entity and destroys object and entity together, so its
// own destruction leaves the entity alone.
class PlayerView final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(PlayerView)

    ecs::Entity Entity;
    engine::Ref<engine::SceneObject> Skin;  // the visible model; the finale's cameras aim at it
    engine::Ref<game::AnimationData> Animation;
    std::vector<engine::Ref<engine::Transform>> ShootPoint;  // where bullets leave
    engine::Asset* Icon = nullptr;                           // picture in the skin and prize screens
    std::vector<engine::Ref<engine::SceneObject>> Guns;

    void Reflect(engine::Reflector& r) override;
    // Takes the weapons away for the final jump: deactivates every object of Guns, in order (a gun
    // already gone is skipped).
    void HideGuns();
};

}  // namespace game
