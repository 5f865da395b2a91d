#pragma once
// Inside the physics module only: the index that ray and sphere queries walk instead of Bullet's
// broadphase. Bullet keeps its own trees for dynamics and contacts; this is a mirror of the same
// colliders, laid out for queries: each tree node holds the boxes of its four children side by side
// (x, y and z of every minimum and maximum as four floats), so one node costs one or two cache lines
// and four box tests at once, where Bullet's tree costs a pointer chase and a branch per child.
//
// A collider's item also holds a copy of its world shape, so a candidate whose box the ray enters is
// tested exactly without touching the component, which lives elsewhere on the heap.
//
// Moves are cheap. A collider that moves out of the box the tree holds for it gets a box a margin
// larger than itself, so that small moves after that (a cube settling, a pose written again
// unchanged) stay inside it and change nothing in the tree; its exact shape is always current in
// its item. The next Prepare refits only the nodes above boxes that changed, bottom-up, and stops
// where a parent's box comes out the same. Newcomers wait in a small list tested box by box until
// enough have come to pay for a rebuild; removals leave an empty box. The tree is rebuilt when
// refitting has let its boxes grow to twice their size at the last build, or when newcomers or
// removals pile up. Nothing allocates once the vectors have grown; each build leaves room for as
// many colliders again, so colliders that come and go in play fill room made at load.
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <vector>

#include "engine/physics/physics.h"

namespace engine {

namespace query_detail {
// How much larger than a moved collider its box in the tree is made (world units): Bullet's
// broadphase uses the same. A query pays for it only with a few more exact tests near movers.
constexpr float kMoveMargin = 0.05f;

// glm::abs compiles to a compare and branch per component, which axes of any turn mispredict;
// fabs is a mask.
inline glm::vec3 Abs(const glm::vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The exact box of a shape with that extent about `centre`, widened by a few float steps so that a
// hit the exact test finds on the surface is never outside the box the walk tests first.
inline void BoundsOf(const glm::vec3& centre, glm::vec3 e, glm::vec3& lo, glm::vec3& hi) {
    e += (Abs(centre) + e) * 1e-5f + glm::vec3(1e-6f);
    lo = centre - e;
    hi = centre + e;
    // A shape made of NaN (a transform gone wrong) is never hit, and stays out of the build's sorts.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) {
        lo = glm::vec3(std::numeric_limits<float>::infinity());
        hi = -lo;
    }
}
}  // namespace query_detail

// A ray prepared for box tests: unit direction, its reciprocal (a huge finite stand-in for 1/0,
// which keeps the slab test free of 0 * inf), and which face of a box each axis enters first.
struct QueryRay {
    glm::vec3 Origin{0.0f}, Dir{0.0f}, Inv{0.0f};
    int Near[3] = {0, 1, 2}, Far[3] = {3, 4, 5};  // rows of a node's boxes: 0..2 minima, 3..5 maxima
    // False for a ray that can hit nothing (no direction, a negative or NaN length).
    bool Make(const glm::vec3& origin, const glm::vec3& direction, float maxDistance);
};

class QueryTree {
public:
    // With room for a small tree from the start: the few moving colliders of a level (bullets)
    // never grow the lists in play; a bigger tree makes room at each build (Rebuild).
    QueryTree();

    struct Item {
        Collider* C = nullptr;  // nullptr once removed
        WorldShape Shape;
        glm::vec3 Extent{0.0f};  // half the size of the shape's box, for moves that only move it
        uint32_t Where = 0;      // node * 4 + lane in the tree, or kLoose | index in the newcomers
    };

    // Adds a collider with the given world shape; returns its item number, valid until Prepare.
    uint32_t Insert(Collider* c, const WorldShape& s);
    void Remove(uint32_t item);
    // A new shape of the same size and turn at `centre`: the item's new bounds into lo, hi. Here, so
    // that it inlines into the sync, as hundreds of cubes may move in a frame.
    void Move(uint32_t item, const glm::vec3& centre, glm::vec3& lo, glm::vec3& hi);
    // Any other new shape (turned or resized); the same.
    void Reshape(uint32_t item, const WorldShape& s, glm::vec3& lo, glm::vec3& hi);
    // Room for `items` colliders from now on: builds keep it instead of making their own (the
    // module's count with its room for more, so a tree that fills up in play does not grow).
    void Reserve(size_t items);
    // Rebuilds or refits as needed. A rebuild renumbers items and reports each live one to `moved`.
    template <class Moved>
    void Prepare(Moved&& moved) {
        if (NeedsRebuild()) {
            Rebuild();
            for (uint32_t i = 0; i < _items.size(); ++i) moved(_items[i].C, i);
        } else if (_dirty) {
            Refit();
        }
    }
    bool Empty() const { return _live == 0; }
    // The item's exact box (not the margin the tree may hold for it) and its shape.
    void Bounds(uint32_t item, glm::vec3& lo, glm::vec3& hi) const {
        query_detail::BoundsOf(_items[item].Shape.Centre, _items[item].Extent, lo, hi);
    }
    const WorldShape& Shape(uint32_t item) const { return _items[item].Shape; }
    size_t NodeCount() const { return _nodes.size(); }
    size_t LooseCount() const { return _looseItems.size(); }

    // Calls `visit(item)` for every item whose box the ray enters within [0, limit]. `limit` is read
    // again after each visit, so a nearest-hit search that lowers it prunes the rest; with `ordered`
    // the nearer children of a node are visited first. `visit` returns false to stop; so does this.
    template <class Visit>
    bool Ray(const QueryRay& r, const float& limit, bool ordered, Visit&& visit) const;
    // Calls `visit(item)` for every item whose box overlaps [lo, hi]; false from `visit` stops.
    template <class Visit>
    bool Overlap(const glm::vec3& lo, const glm::vec3& hi, Visit&& visit) const;

private:
    static constexpr uint32_t kLoose = 0x80000000u;
    static constexpr int32_t kNone = INT32_MIN;  // an empty child slot
    static constexpr int kStack = 128;           // a walk holds at most 3 entries a level; depth <= log2(items) + 1

    struct alignas(16) Boxes {
        float B[6][4];  // rows: min x, min y, min z, max x, max y, max z; columns: four boxes
    };
    struct alignas(64) Node {
        Boxes Box;
        int32_t Child[4];  // >= 0: a node; kNone: empty; otherwise ~item
        uint32_t Up = 0;   // parent node * 4 + the lane that holds this node's box (unused at the root)
    };

    bool NeedsRebuild() const;
    void Rebuild();
    void Refit();
    void SetLeafBox(uint32_t where, const glm::vec3& lo, const glm::vec3& hi);
    int32_t BuildNode(uint32_t* refs, uint32_t count, int depth);
    static void SetBox(Boxes& b, int lane, const glm::vec3& lo, const glm::vec3& hi) {
        for (int i = 0; i < 3; ++i) {
            b.B[i][lane] = lo[i];
            b.B[i + 3][lane] = hi[i];
        }
    }
    // The box the tree holds at `where` (a leaf's, with its margin).
    void Held(uint32_t where, glm::vec3& lo, glm::vec3& hi) const {
        const Boxes& b = _nodes[where / 4].Box;
        const uint32_t lane = where % 4;
        lo = {b.B[0][lane], b.B[1][lane], b.B[2][lane]};
        hi = {b.B[3][lane], b.B[4][lane], b.B[5][lane]};
    }
    // Whether the box held at `where` contains [lo, hi].
    bool Holds(uint32_t where, const glm::vec3& lo, const glm::vec3& hi) const {
        glm::vec3 heldLo, heldHi;
        Held(where, heldLo, heldHi);
        return heldLo.x <= lo.x && heldLo.y <= lo.y && heldLo.z <= lo.z && hi.x <= heldHi.x && hi.y <= heldHi.y &&
               hi.z <= heldHi.z;
    }
    static void ClearBox(Boxes& b, int lane);
    // Lanes (bit i for box i) that the ray enters within [0, limit], and their entry distances.
    static unsigned RayLanes(const Boxes& b, const QueryRay& r, float limit, float tnear[4]);
    static unsigned OverlapLanes(const Boxes& b, const glm::vec3& lo, const glm::vec3& hi);

    std::vector<Node> _nodes;  // parents before children; node 0 is the root
    std::vector<Item> _items;
    std::vector<glm::vec3> _lo, _hi;  // scratch for building: the items' boxes
    std::vector<Boxes> _loose;        // newcomers' boxes, four to a block
    std::vector<uint32_t> _looseItems;
    std::vector<uint32_t> _refs;    // scratch for building
    std::vector<uint8_t> _changed;  // by node: one of its boxes changed since the last refit
    // Capacity for `items` colliders in every list (allocating only when there is less).
    void MakeRoom(size_t items);
    uint32_t _live = 0, _dead = 0;
    size_t _reserved = 0;         // the room Reserve asked for
    float _builtCost = 0.0f;      // the summed area of the node boxes right after the last build
    double _cost = 0.0;           // the same sum now, kept up to date by refits
    bool _dirty = false;          // a box in the tree has changed since the last refit
    bool _rebuildWanted = false;  // refitting found the boxes stretched
};

// The latest changes of the colliders the trees hold (Physics::ChangeCount). Numbers run on across
// every journal of the process, so a number a caller kept from another module is never mistaken for
// one of this module's.
static_assert(sizeof(Physics::Change) == 128, "a journal entry is two cache lines");
class ChangeJournal {
public:
    ChangeJournal() = default;
    ChangeJournal(const ChangeJournal&) = delete;  // entries point into their own journal
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // A change from `before` to `after` (either may be null: the collider came or went). The entry
    // is returned so that a change can write its whole box once it is known.
    Physics::Change& Add(const glm::vec3& lo, const glm::vec3& hi, uint32_t layerBit, const WorldShape* before,
                         const WorldShape* after) {
        const size_t at = s_next % Physics::ChangeJournalSize;
        Physics::Change& c = Start(at, lo, hi, layerBit);
        c.HadBefore = before != nullptr;
        c.HasAfter = after != nullptr;
        if (before) c.Before = *before;
        c.AfterShape = nullptr;
        if (after) {
            _afters[at] = *after;
            c.AfterShape = &_afters[at];
        }
        return c;
    }
    // The common change, here so that it inlines into the sync: `before` moved to `centre`. Its
    // shape is written once, straight into the ring.
    Physics::Change& AddMove(const glm::vec3& lo, const glm::vec3& hi, uint32_t layerBit, const WorldShape& before,
                             const glm::vec3& centre) {
        Physics::Change& c = Start(s_next % Physics::ChangeJournalSize, lo, hi, layerBit);
        c.HadBefore = c.HasAfter = true;
        c.Before = before;
        c.AfterCentre = centre;
        c.AfterShape = nullptr;
        return c;
    }
    static uint64_t Next() { return s_next; }
    const Physics::Change* Get(uint64_t n) const {
        const Physics::Change& c = _ring[n % Physics::ChangeJournalSize];
        return n < s_next && c.Number == n && c.LayerBit ? &c : nullptr;
    }

private:
    Physics::Change& Start(size_t at, const glm::vec3& lo, const glm::vec3& hi, uint32_t layerBit) {
        Physics::Change& c = _ring[at];
        c.Number = s_next++;
        c.Lo = lo;
        c.Hi = hi;
        c.LayerBit = layerBit;
        return c;
    }
    std::array<Physics::Change, Physics::ChangeJournalSize> _ring{};
    // The shapes after of the changes that are not a plain move, by ring slot; rarely touched.
    std::array<WorldShape, Physics::ChangeJournalSize> _afters{};
    static inline uint64_t s_next = 1;
};

// The two trees the queries walk: colliders that rest (static, moved only by game code) and those on
// rigid bodies (moved by every step, so they are kept apart and do not stretch the resting tree).
// Each registered collider's item is found by its slot in the module's collider list.
struct QueryIndex {
    QueryTree Resting, Moving;
    std::vector<uint32_t> Handles;  // by collider slot: 0 = none, else tree bit | item + 1
    ChangeJournal Changes;          // every Insert, Remove and Update that moved a box

    static constexpr uint32_t kMovingBit = 0x80000000u;
    void Insert(Collider& c, bool moving);
    void Remove(Collider& c);
    // The collider in module slot `slot` was placed again; `resized`: more than its centre changed.
    void Update(Collider& c, size_t slot, bool resized);
    // The module moved the collider in slot `from` to slot `to` (the one it freed).
    void MoveSlot(size_t from, size_t to);
    void Prepare();
    // Room for `colliders` in both trees and the handles.
    void Reserve(size_t colliders);

private:
    void Reshape(Collider& c, QueryTree& tree, uint32_t item);
};

// ---- moves, here so that they inline into the sync ----

[[gnu::always_inline]] inline void QueryTree::Move(uint32_t item, const glm::vec3& centre, glm::vec3& lo,
                                                   glm::vec3& hi) {
    Item& it = _items[item];
    it.Shape.Centre = centre;
    query_detail::BoundsOf(centre, it.Extent, lo, hi);
    if (it.Where & kLoose) {
        const uint32_t at = it.Where & ~kLoose;
        SetBox(_loose[at / 4], static_cast<int>(at % 4), lo, hi);
        return;
    }
    // Still inside the box the tree holds for it: nothing in the tree changes.
    if (!Holds(it.Where, lo, hi)) SetLeafBox(it.Where, lo - query_detail::kMoveMargin, hi + query_detail::kMoveMargin);
}

inline uint32_t LayerBit(const Collider& c) { return 1u << (static_cast<unsigned>(c.Layer()) & 31u); }

[[gnu::always_inline]] inline void QueryIndex::Update(Collider& c, size_t slot, bool resized) {
    if (slot >= Handles.size() || Handles[slot] == 0) return;
    const uint32_t h = Handles[slot];
    QueryTree& tree = (h & kMovingBit) ? Moving : Resting;
    const uint32_t item = (h & ~kMovingBit) - 1;
    if (resized) return Reshape(c, tree, item);
    // A pose written again unchanged moves nothing a query could see.
    const glm::vec3 centre = c.GetWorldShape().Centre;
    const WorldShape& held = tree.Shape(item);
    if (held.Centre == centre) return;
    glm::vec3 lo, hi, lo2, hi2;
    tree.Bounds(item, lo, hi);
    // The shape as it was goes into the journal before the tree holds the new one.
    Physics::Change& change = Changes.AddMove(lo, hi, LayerBit(c), held, centre);
    tree.Move(item, centre, lo2, hi2);
    change.Lo = glm::min(lo, lo2);
    change.Hi = glm::max(hi, hi2);
}

// ---- the walks, here so that they inline into each query ----

namespace query_detail {
using V4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
inline V4 Load(const float* p) {
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline V4 Splat(float x) { return V4{x, x, x, x}; }
inline V4 Min(V4 a, V4 b) { return a < b ? a : b; }
inline V4 Max(V4 a, V4 b) { return a > b ? a : b; }
inline unsigned Bits(I4 m) {
#if defined(__SSE__)
    return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<V4>(m)));
#else
    return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u) | (m[2] ? 4u : 0u) | (m[3] ? 8u : 0u);
#endif
}
}  // namespace query_detail

inline unsigned QueryTree::RayLanes(const Boxes& b, const QueryRay& r, float limit, float tnear[4]) {
    using namespace query_detail;
    // Empty boxes (minimum +inf, maximum -inf) enter at +inf and leave at -inf, so they never pass.
    const V4 nx = (Load(b.B[r.Near[0]]) - r.Origin.x) * r.Inv.x, fx = (Load(b.B[r.Far[0]]) - r.Origin.x) * r.Inv.x;
    const V4 ny = (Load(b.B[r.Near[1]]) - r.Origin.y) * r.Inv.y, fy = (Load(b.B[r.Far[1]]) - r.Origin.y) * r.Inv.y;
    const V4 nz = (Load(b.B[r.Near[2]]) - r.Origin.z) * r.Inv.z, fz = (Load(b.B[r.Far[2]]) - r.Origin.z) * r.Inv.z;
    const V4 tn = Max(Max(nx, ny), Max(nz, Splat(0.0f)));
    const V4 tf = Min(Min(fx, fy), Min(fz, Splat(limit)));
    __builtin_memcpy(tnear, &tn, sizeof tn);
    return Bits(tn <= tf);
}

inline unsigned QueryTree::OverlapLanes(const Boxes& b, const glm::vec3& lo, const glm::vec3& hi) {
    using namespace query_detail;
    const I4 x = (Load(b.B[0]) <= hi.x) & (Load(b.B[3]) >= lo.x);
    const I4 y = (Load(b.B[1]) <= hi.y) & (Load(b.B[4]) >= lo.y);
    const I4 z = (Load(b.B[2]) <= hi.z) & (Load(b.B[5]) >= lo.z);
    return Bits(x & y & z);
}

template <class Visit>
bool QueryTree::Ray(const QueryRay& r, const float& limit, bool ordered, Visit&& visit) const {
    if (!_nodes.empty()) {
        struct Entry {
            float T;
            int32_t Id;
        };
        Entry stack[kStack];
        int sp = 0;
        stack[sp++] = {0.0f, 0};
        while (sp > 0) {
            const Entry e = stack[--sp];
            if (e.T > limit) continue;  // a nearer hit was found since this entry was pushed
            if (e.Id < 0) {
                if (!visit(_items[static_cast<uint32_t>(~e.Id)])) return false;
                continue;
            }
            const Node& n = _nodes[static_cast<uint32_t>(e.Id)];
            float t[4];
            unsigned lanes = RayLanes(n.Box, r, limit, t);
            if (!ordered) {
                for (; lanes; lanes &= lanes - 1) stack[sp++] = {0.0f, n.Child[__builtin_ctz(lanes)]};
                continue;
            }
            if (!(lanes & (lanes - 1))) {  // one box entered, as on most of a short ray's way down
                if (lanes) {
                    const int k = __builtin_ctz(lanes);
                    stack[sp++] = {t[k], n.Child[k]};
                }
                continue;
            }
            // Pushed farthest first, so the nearest is taken next.
            const int first = sp;
            for (; lanes; lanes &= lanes - 1) {
                const int k = __builtin_ctz(lanes);
                int j = sp++;
                for (; j > first && stack[j - 1].T < t[k]; --j) stack[j] = stack[j - 1];
                stack[j] = {t[k], n.Child[k]};
            }
        }
    }
    float t[4];
    for (size_t blk = 0; blk < _loose.size(); ++blk)
        for (unsigned lanes = RayLanes(_loose[blk], r, limit, t); lanes; lanes &= lanes - 1) {
            const size_t i = blk * 4 + static_cast<size_t>(__builtin_ctz(lanes));
            if (i < _looseItems.size() && !visit(_items[_looseItems[i]])) return false;
        }
    return true;
}

template <class Visit>
bool QueryTree::Overlap(const glm::vec3& lo, const glm::vec3& hi, Visit&& visit) const {
    if (!_nodes.empty()) {
        int32_t stack[kStack];
        int sp = 0;
        stack[sp++] = 0;
        while (sp > 0) {
            const int32_t id = stack[--sp];
            if (id < 0) {
                if (!visit(_items[static_cast<uint32_t>(~id)])) return false;
                continue;
            }
            const Node& n = _nodes[static_cast<uint32_t>(id)];
            for (unsigned lanes = OverlapLanes(n.Box, lo, hi); lanes; lanes &= lanes - 1)
                stack[sp++] = n.Child[__builtin_ctz(lanes)];
        }
    }
    for (size_t blk = 0; blk < _loose.size(); ++blk)
        for (unsigned lanes = OverlapLanes(_loose[blk], lo, hi); lanes; lanes &= lanes - 1) {
            const size_t i = blk * 4 + static_cast<size_t>(__builtin_ctz(lanes));
            if (i < _looseItems.size() && !visit(_items[_looseItems[i]])) return false;
        }
    return true;
}

}  // namespace engine
