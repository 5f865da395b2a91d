#pragma once
// The physics world: one Bullet world per process, reached by the components and by Physics through
// PhysicsModule::Current(). Make one at start-up and add it to the runtime (app/modules.cpp):
//
//     engine::PhysicsModule physics;
//     engine::Runtime::Get().AddModule(&physics);
//
// FixedStep(dt), in step 2 of the frame: syncs moved transforms and newly enabled colliders, steps
// Bullet once by dt, writes the poses of moving dynamic bodies back to their transforms, then sends
// OnCollisionEnter (two non-trigger colliders start touching) and OnTriggerEnter (a collider starts
// overlapping a trigger) to every active behaviour on both sides: the collider's object and, when
// the collider belongs to a rigid body on another object, that body's object. Each start of contact
// is reported once; a side destroyed or deactivated by an earlier handler gets no more events.
//
// Which pairs can touch: layers that touch in the layer matrix, and never two sides that the
// simulation does not move (static colliders and kinematic bodies), unless one is a trigger.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

class btDiscreteDynamicsWorld;

namespace engine {

class PhysicsModule final : public RuntimeModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // The module components register with: the one made last and still alive.
    static PhysicsModule* Current();

    void FixedStep(float dt) override;
    void BeforeSceneUnload(Scene&) override;

    // Places newly enabled colliders and bodies, then brings moved transforms into the query index
    // and into Bullet. Costs a comparison when nothing has moved since the last call.
    void Sync();
    // What every query does first: places newcomers and refits the query index to moved
    // transforms. Bullet hears of the moves at the next Sync (each step starts with one), so game
    // code that moves things between queries, or a frame without a step, costs Bullet nothing.
    void SyncQueries();

    btDiscreteDynamicsWorld& World();
    size_t ColliderCount() const;

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class Physics;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    void ResolvePending();
    void MakeRoom();
    // Copies the poses of colliders and bodies that moved since the last call into Bullet.
    void FlushToBullet();
    void ForgetStale(Collider& c);
    void Detach(Collider& c);
    void Adopt(Rigidbody& b, Transform& t);
    // The enabled body on the collider's object or its nearest ancestor with one.
    Rigidbody* NearestBody(const Collider& c) const;
    std::unique_ptr<Impl> _impl;
    int _statsSection;  // this module's frame statistics section
};

}  // namespace engine
