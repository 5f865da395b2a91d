#pragma once
// Inside the physics module only: the Bullet world and its bookkeeping, and the exact shape tests
// that queries use.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_module.h"
#include "engine/physics/query_tree.h"

namespace engine {

// What a Bullet collision object stands for (its user index; the user pointer is the component).
enum class Owner : int { None = 0, Collider = 1, Body = 2 };

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Decides which broadphase pairs Bullet looks at: the layer matrix (read live), and no pair of two
// sides the simulation does not move, which would cost a narrow phase for every static neighbour.
struct LayerPairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// One touching pair of colliders seen after a step: the key orders and compares pairs, the rest is
// what the events carry. Point and Normal are as seen by A (the normal points from B towards A).
struct ContactPair {
    uint64_t KeyA = 0, KeyB = 0;
    Ref<Collider> A, B;
    glm::vec3 Point{0.0f}, Normal{0.0f};
    bool Touch = false;  // at zero distance or closer (otherwise only near)
    friend bool operator<(const ContactPair& x, const ContactPair& y) {
        return x.KeyA != y.KeyA ? x.KeyA < y.KeyA : x.KeyB < y.KeyB;
    }
    friend bool operator==(const ContactPair& x, const ContactPair& y) { return x.KeyA == y.KeyA && x.KeyB == y.KeyB; }
};

struct PhysicsModule::Impl {
    btDefaultCollisionConfiguration Config;
    btCollisionDispatcher Dispatcher{&Config};
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld World{&Dispatcher, &Broadphase, &Solver, &Config};
    LayerPairFilter Filter;

    std::vector<Collider*> Colliders;  // registered (enabled) colliders
    // Their transforms, in the same order, with the version of each that the collider was last
    // placed at: Sync compares every one with the transforms' table of versions, and a component's
    // transform never changes, so the look costs no call and touches no transform that has not
    // moved. Each collider keeps its own version, so colliders (and a body) that share a transform
    // never have to agree on who has seen a move.
    struct Watched {
        Transform* T = nullptr;
        uint32_t Slot = 0;  // the transform's VersionSlot
        uint32_t Version = 0;
    };
    std::vector<Watched> ColliderTransforms;
    // Moved since Bullet last saw them: the query index is current, Bullet is told before a step.
    std::vector<Collider*> StaleColliders;
    std::vector<Rigidbody*> StaleBodies;
    std::vector<Rigidbody*> Bodies;  // registered (enabled) bodies
    std::vector<Collider*> PendingColliders;
    std::vector<Rigidbody*> PendingBodies;
    // How many colliders and bodies every list above (and the query index) has room for.
    size_t RoomForColliders = 0, RoomForBodies = 0;
    uint64_t SyncedChangeCount = ~uint64_t{0};
    int AddedSinceBalance = 0;  // objects put in the broadphase since its trees were last rebuilt
    int BalanceIn = 0;          // steps until they are rebuilt, once a level's worth has come in
    glm::vec3 AppliedGravity{0.0f};
    static constexpr size_t ReservedContacts = 1024;
    std::vector<ContactPair> Touching;  // sorted, as of the last step
    std::vector<ContactPair> Scratch;
    std::vector<ContactPair> Started;
    QueryIndex Index;  // what the queries walk: every placed collider, kept current by Sync
};

// The private parts of the components, for the module's own files.
struct PhysicsAccess {
    static Rigidbody* Body(const Collider& c) { return c._body; }
    static size_t Slot(const Collider& c) { return c._slot; }
    static const std::vector<Collider*>& Children(const Rigidbody& b) { return b._colliders; }
    static bool Simulated(const Rigidbody& b);  // in the world and not kinematic
    static btRigidBody* Bullet(const Rigidbody& b) { return b._body.get(); }
    // Mass, inertia and the continuous-collision sweep from the fields and the compound's extent.
    static void UpdateMass(Rigidbody& b);
    static void AddToWorld(Rigidbody& b);
    static void RemoveFromWorld(Rigidbody& b);
    // Sets the collider's world shape and the Bullet shape's scaling from its transform `t` (all of
    // it when `entering` the world, else what changed); true when more than its centre changed.
    static bool Place(Collider& c, const Transform& t, bool entering);
    // The rest of the world shape, for a new turn or scale.
    static void Turn(Collider& c, const glm::quat& rot, const glm::vec3& scale);
};

// Here, so that it inlines into the sync: most moves are of a cube that only moved.
[[gnu::always_inline]] inline bool PhysicsAccess::Place(Collider& c, const Transform& t, bool entering) {
    const bool root = !t.Parent();
    const glm::quat rot = root ? t.LocalRotation() : t.Rotation();
    const glm::vec3 s = root ? t.LocalScale() : t.LossyScale();
    const glm::vec3 scale(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    c._world.Centre = root && c.Center == glm::vec3(0.0f) ? t.LocalPosition() : t.TransformPoint(c.Center);
    if (!entering && rot == c._placedRotation && scale == c._placedScale) return false;
    Turn(c, rot, scale);
    return true;
}

// Exact tests against a collider's world shape. The ray direction must be unit length; a shape that
// contains the origin is not hit. `normal` is the outward unit normal at the hit.
bool RayHitsShape(const WorldShape& s, const glm::vec3& origin, const glm::vec3& dir, float maxT, float& t,
                  glm::vec3& normal);
// True when the sphere touches or overlaps the shape.
bool SphereTouchesShape(const WorldShape& s, const glm::vec3& centre, float radius);

}  // namespace engine
