// Ray and sphere queries: a walk of the query index (query_tree.h), which mirrors the colliders
// Bullet holds, with exact tests against each candidate's world shape. Bullet's rayTest spends most
// of its time chasing the nodes of its broadphase trees and in a general convex cast per candidate;
// the index packs four child boxes to a node, and the shapes here have closed-form answers.
//
// A candidate's shape is tested before its layer and trigger flag, which live on the component and
// its object elsewhere in memory: most candidates are misses and never need them. Nothing here
// allocates.
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/physics/physics_internal.h"

namespace engine {
namespace {

// The layer mask and trigger rule, read live from the collider and its object.
bool Passes(const Collider& c, uint32_t mask, QueryTriggers q) {
    const auto layer = static_cast<unsigned>(c.Layer());
    if (layer > 31u || !((mask >> layer) & 1u)) return false;
    return !(c.IsTrigger && q == QueryTriggers::Ignore);
}

RaycastHit MakeHit(Collider& c, const QueryRay& ray, float t, const glm::vec3& normal) {
    RaycastHit h;
    h.Collider = &c;
    h.Point = ray.Origin + ray.Dir * t;
    h.Normal = normal;
    h.Distance = t;
    Rigidbody* b = PhysicsAccess::Body(c);
    h.Transform = b ? &b->GetTransform() : &c.GetTransform();
    return h;
}

// Resting colliders first, then those on bodies; `visit` returns false to stop.
template <class Visit>
void RayBoth(QueryIndex& index, const QueryRay& ray, const float& limit, bool ordered, Visit&& visit) {
    if (index.Resting.Ray(ray, limit, ordered, visit)) index.Moving.Ray(ray, limit, ordered, visit);
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    QueryRay ray;
    if (!m || !ray.Make(origin, direction, maxDistance)) return std::nullopt;
    m->SyncQueries();
    float best = maxDistance;
    Collider* bestCollider = nullptr;
    glm::vec3 bestNormal(0.0f);
    RayBoth(m->_impl->Index, ray, best, true, [&](const QueryTree::Item& it) {
        float t;
        glm::vec3 n;
        if (RayHitsShape(it.Shape, ray.Origin, ray.Dir, best, t, n) && (!bestCollider || t < best) &&
            Passes(*it.C, layerMask, q)) {
            best = t;
            bestCollider = it.C;
            bestNormal = n;
        }
        return true;
    });
    if (!bestCollider) return std::nullopt;
    return MakeHit(*bestCollider, ray, best, bestNormal);
}

int Physics::RaycastNonAlloc(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             std::span<RaycastHit> hits, uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    QueryRay ray;
    if (hits.empty() || !m || !ray.Make(origin, direction, maxDistance)) return 0;
    m->SyncQueries();
    size_t count = 0;
    // Once the array is full, a nearer hit takes the slot of the farthest, and the walk looks no
    // further than the farthest kept: the array ends up with the nearest hits.
    float limit = maxDistance;
    size_t farthest = 0;
    RayBoth(m->_impl->Index, ray, limit, false, [&](const QueryTree::Item& it) {
        float t;
        glm::vec3 n;
        if (!RayHitsShape(it.Shape, ray.Origin, ray.Dir, limit, t, n) || !Passes(*it.C, layerMask, q)) return true;
        if (count < hits.size()) {
            hits[count++] = MakeHit(*it.C, ray, t, n);
            if (count < hits.size()) return true;
        } else if (t < limit) {
            hits[farthest] = MakeHit(*it.C, ray, t, n);
        } else {
            return true;
        }
        farthest = 0;
        for (size_t i = 1; i < count; ++i)
            if (hits[i].Distance > hits[farthest].Distance) farthest = i;
        limit = hits[farthest].Distance;
        return true;
    });
    return static_cast<int>(count);
}

int Physics::OverlapSphereNonAlloc(const glm::vec3& centre, float radius, std::span<Collider*> results,
                                   uint32_t layerMask, QueryTriggers q) {
    PhysicsModule* m = PhysicsModule::Current();
    if (results.empty() || !m || !(radius >= 0.0f) || !std::isfinite(radius)) return 0;
    m->SyncQueries();
    const glm::vec3 lo = centre - glm::vec3(radius), hi = centre + glm::vec3(radius);
    size_t count = 0;
    auto visit = [&](const QueryTree::Item& it) {
        if (SphereTouchesShape(it.Shape, centre, radius) && Passes(*it.C, layerMask, q)) results[count++] = it.C;
        return count < results.size();
    };
    QueryIndex& index = m->_impl->Index;
    if (index.Resting.Overlap(lo, hi, visit)) index.Moving.Overlap(lo, hi, visit);
    return static_cast<int>(count);
}

void Physics::SyncTransforms() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Sync();
}

uint64_t Physics::ChangeCount() {
    PhysicsModule* m = PhysicsModule::Current();
    if (!m) return ChangeJournal::Next();
    m->SyncQueries();
    return ChangeJournal::Next();
}

const Physics::Change* Physics::GetChange(uint64_t n) {
    PhysicsModule* m = PhysicsModule::Current();
    return m ? m->_impl->Index.Changes.Get(n) : nullptr;
}

}  // namespace engine
