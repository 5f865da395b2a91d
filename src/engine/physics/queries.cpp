// Ray and sphere queries: a walk of Bullet's own broadphase trees (the world's one truth of where
// things are) with exact tests against each collider's world shape. Bullet's rayTest spends most
// of its time in a general convex cast per candidate; the shapes here have closed-form answers.
//
// The walk needs no stack: each tree node knows its parent, so the way back up is in the tree
// itself. Nothing here allocates.
#include <glm/geometric.hpp>
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace engine {
namespace {

// Visits the leaves of `tree` whose volumes `enter` accepts; `leaf` returns false to stop.
template <class Enter, class Leaf>
bool WalkTree(const btDbvt& tree, Enter&& enter, Leaf&& leaf) {
    const btDbvtNode* root = tree.m_root;
    if (!root) return true;
    const btDbvtNode* n = root;
    for (;;) {
        if (enter(n->volume)) {
            if (n->isinternal()) {
                // The second child is visited soon after the first in most walks; fetch it early.
                __builtin_prefetch(n->childs[1]);
                n = n->childs[0];
                continue;
            }
            if (!leaf(static_cast<const btBroadphaseProxy*>(n->data))) return false;
        }
        // Up to the first ancestor whose second child is still to be visited.
        for (;;) {
            if (n == root) return true;
            const btDbvtNode* p = n->parent;
            if (p->childs[0] == n) {
                n = p->childs[1];
                break;
            }
            n = p;
        }
    }
}

// Both trees of the broadphase: resting objects and moving ones.
template <class Enter, class Leaf>
void WalkBroadphase(PhysicsModule& m, Enter&& enter, Leaf&& leaf) {
    auto* bp = static_cast<btDbvtBroadphase*>(m.World().getBroadphase());
    if (WalkTree(bp->m_sets[1], enter, leaf)) WalkTree(bp->m_sets[0], enter, leaf);
}

// Calls `each` for every collider a leaf stands for that passes the mask and trigger rule; `each`
// returns false to stop.
template <class Each>
bool ForColliders(const btBroadphaseProxy* proxy, uint32_t mask, QueryTriggers q, Each&& each) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto pass = [&](Collider* c) {
        const auto layer = static_cast<unsigned>(c->Layer());
        if (layer > 31u || !((mask >> layer) & 1u)) return true;
        if (c->IsTrigger && q == QueryTriggers::Ignore) return true;
        return each(*c);
    };
    if (o->getUserIndex() == static_cast<int>(Owner::Collider))
        return pass(static_cast<Collider*>(o->getUserPointer()));
    if (o->getUserIndex() == static_cast<int>(Owner::Body))
        for (Collider* c : PhysicsAccess::Children(*static_cast<const Rigidbody*>(o->getUserPointer())))
            if (!pass(c)) return false;
    return true;
}

struct Ray {
    glm::vec3 Origin, Dir, Inv;
    // Slab test against a tree volume, clipped to [0, maxT].
    bool Enters(const btDbvtVolume& v, float maxT) const {
        const btVector3& lo = v.Mins();
        const btVector3& hi = v.Maxs();
        float t0 = 0.0f, t1 = maxT;
        for (int i = 0; i < 3; ++i) {
            float a = (lo[i] - Origin[i]) * Inv[i];
            float b = (hi[i] - Origin[i]) * Inv[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        return t0 <= t1;
    }
};

// False for a ray that can hit nothing (no direction, a negative or NaN length).
bool MakeRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Ray& ray) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance >= 0.0f)) return false;
    ray.Origin = origin;
    ray.Dir = direction / len;
    // A huge finite stand-in for 1/0 keeps the slab test free of 0 * inf.
    for (int i = 0; i < 3; ++i)
        ray.Inv[i] = ray.Dir[i] != 0.0f ? 1.0f / ray.Dir[i] : std::copysign(1e30f, ray.Dir[i]);
    return true;
}

RaycastHit MakeHit(Collider& c, const Ray& ray, float t, const glm::vec3& normal) {
    RaycastHit h;
    h.Collider = &c;
    h.Point = ray.Origin + ray.Dir * t;
    h.Normal = normal;
    h.Distance = t;
    Rigidbody* b = PhysicsAccess::Body(c);
    h.Transform = b ? &b->GetTransform() : &c.GetTransform();
    return h;
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    Ray ray;
    if (!m || !MakeRay(origin, direction, maxDistance, ray)) return std::nullopt;
    m->Sync();
    float best = maxDistance;
    Collider* bestCollider = nullptr;
    glm::vec3 bestNormal(0.0f);
    WalkBroadphase(
        *m, [&](const btDbvtVolume& v) { return ray.Enters(v, best); },
        [&](const btBroadphaseProxy* proxy) {
            return ForColliders(proxy, layerMask, q, [&](Collider& c) {
                float t;
                glm::vec3 n;
                if (RayHitsShape(c.GetWorldShape(), ray.Origin, ray.Dir, best, t, n) && (!bestCollider || t < best)) {
                    best = t;
                    bestCollider = &c;
                    bestNormal = n;
                }
                return true;
            });
        });
    if (!bestCollider) return std::nullopt;
    return MakeHit(*bestCollider, ray, best, bestNormal);
}

int Physics::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::span<RaycastHit> hits, uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    Ray ray;
    if (hits.empty() || !m || !MakeRay(origin, direction, maxDistance, ray)) return 0;
    m->Sync();
    size_t count = 0;
    WalkBroadphase(
        *m, [&](const btDbvtVolume& v) { return ray.Enters(v, maxDistance); },
        [&](const btBroadphaseProxy* proxy) {
            return ForColliders(proxy, layerMask, q, [&](Collider& c) {
                float t;
                glm::vec3 n;
                if (RayHitsShape(c.GetWorldShape(), ray.Origin, ray.Dir, maxDistance, t, n)) hits[count++] = MakeHit(c, ray, t, n);
                return count < hits.size();
            });
        });
    return static_cast<int>(count);
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& centre, float radius, std::span<Collider*> results,
                                   uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    if (results.empty() || !m || !(radius >= 0.0f) || !std::isfinite(radius)) return 0;
    m->Sync();
    const btVector3 lo = ToBt(centre - glm::vec3(radius)), hi = ToBt(centre + glm::vec3(radius));
    size_t count = 0;
    WalkBroadphase(
        *m,
        [&](const btDbvtVolume& v) {
            const btVector3 &a = v.Mins(), &b = v.Maxs();
            return a.x() <= hi.x() && b.x() >= lo.x() && a.y() <= hi.y() && b.y() >= lo.y() && a.z() <= hi.z() &&
                   b.z() >= lo.z();
        },
        [&](const btBroadphaseProxy* proxy) {
            return ForColliders(proxy, layerMask, q, [&](Collider& c) {
                if (SphereTouchesShape(c.GetWorldShape(), centre, radius)) results[count++] = &c;
                return count < results.size();
            });
        });
    return static_cast<int>(count);
}

void Physics::SyncTransforms() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Sync();
}

}  // namespace engine
