#pragma once
// Colliders, rigid bodies, layers and queries. Everything lives in one Bullet world owned by the
// PhysicsModule (physics_module.h); game code only sees these components and the static Physics.
//
// Colliders follow their scene object: activation puts them in the world, deactivation and
// destruction take them out, so a query or an event never sees an inactive or destroyed collider.
// A collider belongs to the nearest enabled Rigidbody on its object or an ancestor; without one it is
// a static collider that game code may move freely (the move reaches Bullet before the next query
// or step). Units are world units, seconds and kilograms.
//
// Shapes are read when a collider enters the world: change a collider's fields at run time by
// disabling and enabling it. Queries treat shapes as exact (sharp box and cylinder edges); Bullet's
// contacts round those edges by its collision margin (0.04 units).
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

class btCollisionShape;
class btCollisionObject;
class btCompoundShape;
class btRigidBody;

namespace engine {

class Rigidbody;
class PhysicsModule;

inline constexpr uint32_t AllLayers = 0xFFFFFFFFu;

enum class QueryTriggers { Ignore, Collide };
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };
enum class Axis { X, Y, Z };

template <>
struct EnumNames<Axis> {
    static std::span<const char* const> Get() {
        static constexpr const char* names[] = {"X", "Y", "Z"};
        return names;
    }
};

// One hit of a ray. Transform is that of the rigid body the collider belongs to, or the collider's
// own when it has none (so every collider of one body reports the body).
struct RaycastHit {
    engine::Collider* Collider = nullptr;
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};  // unit, pointing out of the surface hit
    float Distance = 0.0f;   // from the ray's origin along its (normalised) direction
    engine::Transform* Transform = nullptr;
};

// Passed to OnCollisionEnter of the behaviours on both sides. The pointers are valid during the call.
struct Collision {
    engine::Collider* Collider = nullptr;    // the other side's collider
    engine::Rigidbody* Rigidbody = nullptr;  // the other side's rigid body, if any
    SceneObject* Object = nullptr;           // the other side: its rigid body's object, else its collider's
    glm::vec3 Point{0.0f};                   // a contact point, world space
    glm::vec3 Normal{0.0f};                  // unit, from the other side towards the receiver
    glm::vec3 RelativeVelocity{0.0f};        // the other side's velocity minus the receiver's
};

// World-space copy of a collider's shape, refreshed whenever its transform moves, so that queries
// test exact geometry without touching Bullet.
struct WorldShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule, Cylinder };
    Kind Type = Kind::Box;
    glm::vec3 Centre{0.0f};
    glm::vec3 AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1};  // box axes; AxisZ is the capsule/cylinder axis
    glm::vec3 Half{0.5f};  // box: half extents; others: x = radius, y = half length of the axis part
};

class Collider : public Behaviour {
public:
    Collider();
    ~Collider() override;
    bool IsTrigger = false;
    glm::vec3 Center{0.0f};  // in the object's local space

    // The rigid body this collider moves with, or nullptr for a static collider.
    Rigidbody* GetAttachedRigidbody() const;
    // The layer used for filtering: the scene object's Layer (0..31), read live.
    int Layer() const { return GetSceneObject().Layer; }
    bool IsInWorld() const { return _module != nullptr; }
    const WorldShape& GetWorldShape() const { return _world; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // The Bullet shape for the current fields, in unscaled local units (scale is applied separately).
    virtual std::unique_ptr<btCollisionShape> MakeShape() const = 0;
    // Fills `out` (everything but Centre and axes) for a world scale of `scale`, and returns the
    // local scaling for the Bullet shape.
    virtual glm::vec3 Measure(const glm::vec3& scale, WorldShape& out) const = 0;

private:
    friend class PhysicsModule;
    friend class Rigidbody;
    friend struct PhysicsAccess;
    PhysicsModule* _module = nullptr;  // set while registered (enabled with a module present)
    size_t _slot = 0;                  // index in the module's collider list
    bool _pending = false;             // waiting to be placed (static or on a body) at the next sync
    bool _staleInBullet = false;       // moved since Bullet last saw its pose (it sees it before a step)
    Rigidbody* _body = nullptr;        // attached body (also for triggers, which keep their own object)
    int _child = -1;                   // index in the body's compound, for a non-trigger on a body
    std::unique_ptr<btCollisionShape> _shape;
    std::unique_ptr<btCollisionObject> _object;  // own object: static colliders and triggers
    WorldShape _world;
    glm::vec3 _scaling{1.0f};               // the local scaling Bullet's shape has
    glm::vec3 _measuredScaling{1.0f};       // the one the last sync measured, for Bullet's next look
    glm::quat _placedRotation{1, 0, 0, 0};  // the world rotation and scale _world was measured at
    glm::vec3 _placedScale{1.0f};
};

class BoxCollider final : public Collider {
public:
    SPINSHOT_COMPONENT(BoxCollider)
    glm::vec3 Size{1.0f};
    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    glm::vec3 Measure(const glm::vec3& scale, WorldShape& out) const override;
};

class SphereCollider final : public Collider {
public:
    SPINSHOT_COMPONENT(SphereCollider)
    float Radius = 0.5f;
    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    glm::vec3 Measure(const glm::vec3& scale, WorldShape& out) const override;
};

// Height is the whole length, caps included, along Direction of the object's local axes.
class CapsuleCollider final : public Collider {
public:
    SPINSHOT_COMPONENT(CapsuleCollider)
    float Radius = 0.5f;
    float Height = 2.0f;
    engine::Axis Direction = engine::Axis::Y;
    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    glm::vec3 Measure(const glm::vec3& scale, WorldShape& out) const override;
};

// A solid cylinder along the object's local Z axis (the track).
class CylinderCollider final : public Collider {
public:
    SPINSHOT_COMPONENT(CylinderCollider)
    float Radius = 0.5f;
    float Height = 1.0f;
    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape() const override;
    glm::vec3 Measure(const glm::vec3& scale, WorldShape& out) const override;
};

// A body moved by the simulation (or, kinematic, by its transform). Its colliders are those of its
// object and of descendants that have no nearer Rigidbody. Fast small bodies get continuous
// collision on their own: a body that moves more than its smallest half extent in one step is swept,
// so a bullet at 40 units per second does not pass through a one-unit cube.
//
// Mass, IsKinematic and UseGravity are read before every step and by the calls below.
class Rigidbody final : public Behaviour {
public:
    SPINSHOT_COMPONENT(Rigidbody)
    Rigidbody();
    ~Rigidbody() override;
    float Mass = 1.0f;  // kilograms; a non-positive mass counts as a tiny one
    bool IsKinematic = false;
    bool UseGravity = true;

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);  // ignored while kinematic
    glm::vec3 AngularVelocity() const;     // radians per second, world axes
    void SetAngularVelocity(const glm::vec3& w);
    // Force and Acceleration act during the next step only; Impulse and VelocityChange at once.
    // Ignored while kinematic. Wakes the body.
    void AddForce(const glm::vec3& v, ForceMode mode = ForceMode::Force);
    // Stops the body: clears velocities and pending forces and lets it rest until touched or woken.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    bool IsInWorld() const { return _module != nullptr; }
    // The colliders simulated with this body (triggers are not among them).
    const std::vector<Collider*>& Colliders() const { return _colliders; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsModule;
    friend struct PhysicsAccess;
    // Makes the Bullet body match the fields (kinematic, gravity, mass); true when in the world.
    bool Apply();
    PhysicsModule* _module = nullptr;
    size_t _slot = 0;
    bool _pending = false;
    bool _inBullet = false;
    bool _staleInBullet = false;  // its transform changed since Bullet last looked
    std::unique_ptr<btCompoundShape> _compound;
    std::unique_ptr<btRigidBody> _body;
    std::vector<Collider*> _colliders;  // the compound's children, in its order
    bool _appliedKinematic = false;
    bool _appliedGravity = true;
    float _appliedMass = -1.0f;
    glm::vec3 _syncedPosition{0.0f};  // pose written to or read from the transform last
    glm::quat _syncedRotation{1, 0, 0, 0};
    uint32_t _syncedVersion = ~0u;  // the transform's version Sync last looked at
};

// The layer names and which layers touch (contacts and triggers). Queries use a layer mask instead.
// File (assets/physics/layers.json):
//   { "type": "PhysicsLayers", "Names": ["Default", "Player", ...],
//     "Touches": { "Player": ["Ground", "Coin"], ... } }
// Names are indexed by layer number (at most 32; "" leaves a number unused). Touching is symmetric:
// a pair touches when either side lists the other. Layers that no entry mentions touch nothing.
class PhysicsLayers final : public Asset {
public:
    std::vector<std::string> Names;
    std::map<std::string, std::vector<std::string>> Touches;
    void Reflect(Reflector& r) override;
    void AfterLoad(Reflector& r) override;
    // Row i holds a bit for every layer that layer i touches. Unknown names are skipped.
    std::array<uint32_t, 32> Matrix() const;
};

class Physics {
public:
    static constexpr glm::vec3 DefaultGravity{0.0f, -9.81f, 0.0f};  // units per second squared
    static inline glm::vec3 Gravity = DefaultGravity;

    // Nearest hit of the ray within maxDistance. A collider that contains the origin is not hit.
    static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                             float maxDistance = std::numeric_limits<float>::infinity(),
                                             uint32_t layerMask = AllLayers, QueryTriggers q = QueryTriggers::Ignore);
    // Every hit (one per collider) into `hits`, in the order the query tree yields them, not by
    // distance. When more colliders are hit than the array holds, it keeps the nearest of them.
    // Returns the number written.
    static int RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                               std::span<RaycastHit> hits, uint32_t layerMask = AllLayers,
                               QueryTriggers q = QueryTriggers::Ignore);
    // Colliders that touch or overlap the sphere, into `results`; stops when it is full.
    static int OverlapSphereNonAlloc(const glm::vec3& centre, float radius, std::span<Collider*> results,
                                     uint32_t layerMask = AllLayers, QueryTriggers q = QueryTriggers::Ignore);
    // Brings moved transforms and newly enabled colliders into the queries and into Bullet (queries
    // and steps do what each needs of it on their own).
    static void SyncTransforms();

    // Where the colliders the queries see have changed, for code that keeps what its queries found
    // (a probe under an object at rest): every collider that entered or left the queries, moved or
    // changed size, as one box round where it was and where it is. Changes are numbered for the
    // whole process; the physics module keeps the latest ChangeJournalSize of them.
    //
    // Most changes are a cube that only moved, hundreds in a frame, so an entry is two cache lines:
    // the shape before, and only the centre after unless the collider came, turned or was resized.
    struct alignas(64) Change {
        uint64_t Number = 0;
        glm::vec3 Lo{0.0f}, Hi{0.0f};
        uint32_t LayerBit = 0;                     // 1 << the collider's layer
        bool HadBefore = false, HasAfter = false;  // false: it came (before) or went (after)
        WorldShape Before;
        glm::vec3 AfterCentre{0.0f};
        const WorldShape* AfterShape = nullptr;  // the shape after, when it is not Before at AfterCentre

        WorldShape After() const {
            if (AfterShape) return *AfterShape;
            WorldShape s = Before;
            s.Centre = AfterCentre;
            return s;
        }
        // Whether the ray (unit direction) meets the collider as it was before or as it is after
        // the change, as a query would. One that meets neither finds what it found before.
        bool Reaches(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;
    };
    static constexpr size_t ChangeJournalSize = 4096;
    // Brings the queries up to date (as a query does) and answers the number the next change will
    // have: changes from n to ChangeCount() - 1 are those since a look that answered n.
    static uint64_t ChangeCount();
    // Change number n, or nullptr when it is no longer kept (or was another module's).
    static const Change* GetChange(uint64_t n);

    // Layers: until SetLayers is called layer 0 is "Default" and every layer touches every layer.
    static void SetLayers(const PhysicsLayers& layers);
    static void ResetLayers();
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static const std::string& LayerToName(int layer);
    static bool LayersTouch(int a, int b);
    static uint32_t LayerMask(std::initializer_list<std::string_view> names);  // unknown names add nothing
    template <class... N>
    static uint32_t LayerMask(const N&... names) {
        return LayerMask({std::string_view(names)...});
    }
};

// Registers the component and asset types of this module with the TypeRegistry.
void RegisterPhysicsTypes();

}  // namespace engine
