// The query index: building, refitting and keeping the items of the two query trees.
#include "engine/physics/query_tree.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>
#include <limits>

#include "engine/physics/physics_internal.h"

namespace engine {
namespace {

using query_detail::Abs;
using query_detail::BoundsOf;
using query_detail::kMoveMargin;

constexpr float kInf = std::numeric_limits<float>::infinity();
// Newcomers tested one box at a time before they are worth a rebuild: four blocks of four.
constexpr size_t kMaxLoose = 16;

// Half the size of the box around a world shape.
inline glm::vec3 ExtentOf(const WorldShape& s) {
    const glm::vec3 ax = Abs(s.AxisX), ay = Abs(s.AxisY), az = Abs(s.AxisZ);
    switch (s.Type) {
        case WorldShape::Kind::Box:
            return ax * s.Half.x + ay * s.Half.y + az * s.Half.z;
        case WorldShape::Kind::Sphere:
            return glm::vec3(s.Half.x);
        case WorldShape::Kind::Capsule:
            return az * s.Half.y + glm::vec3(s.Half.x);
        case WorldShape::Kind::Cylinder: {
            // A disc of radius r across unit axis a reaches r * sqrt(1 - a_i^2) along axis i.
            const glm::vec3 across = glm::sqrt(glm::max(glm::vec3(1.0f) - s.AxisZ * s.AxisZ, glm::vec3(0.0f)));
            return az * s.Half.y + across * s.Half.x;
        }
    }
    return glm::vec3(0.0f);
}

float Area(const glm::vec3& lo, const glm::vec3& hi) {
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return 0.0f;
    const glm::vec3 d = hi - lo;
    return 2.0f * (d.x * d.y + d.y * d.z + d.z * d.x);
}

float Centroid(const glm::vec3& lo, const glm::vec3& hi, int axis) {
    const float c = (lo[axis] + hi[axis]) * 0.5f;
    return std::isfinite(c) ? c : 0.0f;
}

}  // namespace

bool QueryRay::Make(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) {
    const float len = glm::length(direction);
    if (!(len > 0.0f) || !std::isfinite(len) || !(maxDistance >= 0.0f)) return false;
    Origin = origin;
    Dir = direction / len;
    for (int i = 0; i < 3; ++i) {
        Inv[i] = Dir[i] != 0.0f ? 1.0f / Dir[i] : std::copysign(1e30f, Dir[i]);
        const bool back = Inv[i] < 0.0f;
        Near[i] = back ? i + 3 : i;
        Far[i] = back ? i : i + 3;
    }
    return true;
}

// ---- QueryTree ----

void QueryTree::ClearBox(Boxes& b, int lane) { SetBox(b, lane, glm::vec3(kInf), glm::vec3(-kInf)); }

QueryTree::QueryTree() { MakeRoom(64); }

void QueryTree::Reserve(size_t items) {
    _reserved = std::max(_reserved, items);
    MakeRoom(_reserved);
}

void QueryTree::MakeRoom(size_t items) {
    const auto reserve = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(n);
    };
    reserve(_items, items);
    reserve(_lo, items);
    reserve(_hi, items);
    reserve(_refs, items);
    reserve(_nodes, items + 1);
    reserve(_changed, items + 1);
    reserve(_looseItems, items);
    reserve(_loose, items / 4 + 1);
}

uint32_t QueryTree::Insert(Collider* c, const WorldShape& s) {
    const auto item = static_cast<uint32_t>(_items.size());
    const auto at = static_cast<uint32_t>(_looseItems.size());
    _items.push_back({c, s, ExtentOf(s), kLoose | at});
    glm::vec3 lo, hi;
    BoundsOf(s.Centre, _items.back().Extent, lo, hi);
    _looseItems.push_back(item);
    if (_loose.size() * 4 < _looseItems.size()) {
        _loose.emplace_back();
        for (int k = 0; k < 4; ++k) ClearBox(_loose.back(), k);
    }
    SetBox(_loose[at / 4], static_cast<int>(at % 4), lo, hi);
    ++_live;
    return item;
}

void QueryTree::Remove(uint32_t item) {
    Item& it = _items[item];
    if (!it.C) return;
    if (it.Where & kLoose) {
        // The last newcomer takes the gap.
        const uint32_t at = it.Where & ~kLoose;
        const auto last = static_cast<uint32_t>(_looseItems.size() - 1);
        const uint32_t moved = _looseItems[last];
        _looseItems[at] = moved;
        _items[moved].Where = kLoose | at;
        for (int r = 0; r < 6; ++r) _loose[at / 4].B[r][at % 4] = _loose[last / 4].B[r][last % 4];
        ClearBox(_loose[last / 4], static_cast<int>(last % 4));
        _looseItems.pop_back();
        if (!_loose.empty() && (_loose.size() - 1) * 4 >= _looseItems.size()) _loose.pop_back();
    } else {
        SetLeafBox(it.Where, glm::vec3(kInf), glm::vec3(-kInf));
    }
    it.C = nullptr;
    --_live;
    ++_dead;
}

void QueryTree::Reshape(uint32_t item, const WorldShape& s, glm::vec3& lo, glm::vec3& hi) {
    Item& it = _items[item];
    it.Shape = s;
    it.Extent = ExtentOf(s);
    BoundsOf(s.Centre, it.Extent, lo, hi);
    if (it.Where & kLoose) {
        const uint32_t at = it.Where & ~kLoose;
        SetBox(_loose[at / 4], static_cast<int>(at % 4), lo, hi);
        return;
    }
    // Still inside the box the tree holds for it, and that box not grown far past it (a collider
    // that shrank gets a tight one again): nothing in the tree changes.
    glm::vec3 heldLo, heldHi;
    Held(it.Where, heldLo, heldHi);
    const glm::vec3 fatLo = lo - kMoveMargin, fatHi = hi + kMoveMargin;
    if (Holds(it.Where, lo, hi) && Area(heldLo, heldHi) <= 2.0f * Area(fatLo, fatHi)) return;
    SetLeafBox(it.Where, fatLo, fatHi);
}

void QueryTree::SetLeafBox(uint32_t where, const glm::vec3& lo, const glm::vec3& hi) {
    SetBox(_nodes[where / 4].Box, static_cast<int>(where % 4), lo, hi);
    _changed[where / 4] = 1;
    _dirty = true;
}

bool QueryTree::NeedsRebuild() const {
    if (_looseItems.size() > kMaxLoose) return true;
    if (_dead > 0 && (_live == 0 || (_dead > 64 && _dead > _live))) return true;
    // Compacted before the list would have to grow: the room made at the last build is enough for
    // colliders that come and go, as long as the dead make way for them.
    if (_dead > 0 && 4 * (_items.capacity() - _items.size()) < _items.capacity()) return true;
    return _rebuildWanted;
}

void QueryTree::Rebuild() {
    // Keep the live items, in their order, newcomers included.
    uint32_t w = 0;
    for (uint32_t i = 0; i < _items.size(); ++i) {
        if (!_items[i].C) continue;
        _items[w++] = _items[i];
    }
    // Room for as many again: colliders that come and go between rebuilds (bullets, pickups, the
    // remains of what was shot) then fill it, instead of growing the lists in the middle of play;
    // or the room reserved, while the live ones fit in it.
    MakeRoom(static_cast<size_t>(w) + 16 <= _reserved ? _reserved : 2 * static_cast<size_t>(w) + 16);
    _items.resize(w);
    _lo.resize(w);
    _hi.resize(w);
    for (uint32_t i = 0; i < w; ++i) BoundsOf(_items[i].Shape.Centre, _items[i].Extent, _lo[i], _hi[i]);
    _loose.clear();
    _looseItems.clear();
    _nodes.clear();
    _live = w;
    _dead = 0;
    _dirty = false;
    _rebuildWanted = false;
    _builtCost = 0.0f;
    _cost = 0.0;
    _changed.clear();
    if (w == 0) return;
    _refs.resize(w);
    for (uint32_t i = 0; i < w; ++i) _refs[i] = i;
    // Every node but the root has at least two children, so there are fewer nodes than items.
    _nodes.reserve(w + 1);
    BuildNode(_refs.data(), w, 0);
    for (const Node& n : _nodes)
        for (int k = 0; k < 4; ++k)
            if (n.Child[k] >= 0)
                _builtCost +=
                    Area({n.Box.B[0][k], n.Box.B[1][k], n.Box.B[2][k]}, {n.Box.B[3][k], n.Box.B[4][k], n.Box.B[5][k]});
    _cost = _builtCost;
    _changed.assign(_nodes.size(), 0);
}

int32_t QueryTree::BuildNode(uint32_t* refs, uint32_t count, int depth) {
    assert(3 * depth + 4 < kStack);
    const auto index = static_cast<int32_t>(_nodes.size());
    _nodes.emplace_back();
    for (int k = 0; k < 4; ++k) {
        ClearBox(_nodes[static_cast<size_t>(index)].Box, k);
        _nodes[static_cast<size_t>(index)].Child[k] = kNone;
    }
    struct Group {
        uint32_t Begin, Count;
    };
    Group groups[4];
    int n = 0;
    if (count <= 4) {
        for (uint32_t i = 0; i < count; ++i) groups[n++] = {i, 1};
    } else {
        // One item that fills most of the node (the track, under everything on it) gets a child of
        // its own here, instead of stretching the boxes of one branch all the way down.
        glm::vec3 lo(kInf), hi(-kInf);
        for (uint32_t i = 0; i < count; ++i) {
            lo = glm::min(lo, _lo[refs[i]]);
            hi = glm::max(hi, _hi[refs[i]]);
        }
        uint32_t biggest = 0;
        float biggestArea = -1.0f;
        for (uint32_t i = 0; i < count; ++i)
            if (const float a = Area(_lo[refs[i]], _hi[refs[i]]); a > biggestArea) {
                biggestArea = a;
                biggest = i;
            }
        uint32_t rest = 0;
        if (biggestArea >= 0.5f * Area(lo, hi) && biggestArea > 0.0f) {
            std::swap(refs[0], refs[biggest]);
            groups[n++] = {0, 1};
            rest = 1;
        }
        groups[n++] = {rest, count - rest};
        // Halve the largest group at the median of its centres along their widest spread, until
        // there are four or every group fits in one node: each child then holds at most about half
        // of the items, which bounds the depth.
        while (n < 4) {
            int g = -1;
            for (int i = 0; i < n; ++i)
                if (groups[i].Count > 4 && (g < 0 || groups[i].Count > groups[g].Count)) g = i;
            if (g < 0) break;
            uint32_t* first = refs + groups[g].Begin;
            const uint32_t m = groups[g].Count;
            glm::vec3 clo(kInf), chi(-kInf);
            for (uint32_t i = 0; i < m; ++i)
                for (int a = 0; a < 3; ++a) {
                    const float c = Centroid(_lo[first[i]], _hi[first[i]], a);
                    clo[a] = std::min(clo[a], c);
                    chi[a] = std::max(chi[a], c);
                }
            const glm::vec3 spread = chi - clo;
            const int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : spread.y >= spread.z ? 1 : 2;
            // Near the middle, at a multiple of four, so that the nodes at the bottom come out full.
            const uint32_t half = std::clamp((m / 2 + 2) / 4 * 4, 4u, m - 1);
            std::nth_element(first, first + half, first + m, [&](uint32_t a, uint32_t b) {
                return Centroid(_lo[a], _hi[a], axis) < Centroid(_lo[b], _hi[b], axis);
            });
            groups[n++] = {groups[g].Begin + half, m - half};
            groups[g].Count = half;
        }
    }
    for (int k = 0; k < n; ++k) {
        const Group& g = groups[k];
        if (g.Count == 1) {
            const uint32_t item = refs[g.Begin];
            Node& node = _nodes[static_cast<size_t>(index)];
            node.Child[k] = ~static_cast<int32_t>(item);
            SetBox(node.Box, k, _lo[item], _hi[item]);
            _items[item].Where = static_cast<uint32_t>(index) * 4 + static_cast<uint32_t>(k);
            continue;
        }
        const int32_t child = BuildNode(refs + g.Begin, g.Count, depth + 1);
        _nodes[static_cast<size_t>(child)].Up = static_cast<uint32_t>(index) * 4 + static_cast<uint32_t>(k);
        glm::vec3 lo(kInf), hi(-kInf);
        const Boxes& cb = _nodes[static_cast<size_t>(child)].Box;
        for (int j = 0; j < 4; ++j) {
            lo = glm::min(lo, glm::vec3(cb.B[0][j], cb.B[1][j], cb.B[2][j]));
            hi = glm::max(hi, glm::vec3(cb.B[3][j], cb.B[4][j], cb.B[5][j]));
        }
        Node& node = _nodes[static_cast<size_t>(index)];
        node.Child[k] = child;
        SetBox(node.Box, k, lo, hi);
    }
    return index;
}

void QueryTree::Refit() {
    using namespace query_detail;
    // Children come after their parents, so one backward pass brings every changed box up to date:
    // a changed node writes the union of its four boxes into its lane of the parent, and marks the
    // parent changed only when that lane is not what it was.
    for (size_t i = _nodes.size(); i-- > 1;) {
        if (!_changed[i]) continue;
        _changed[i] = 0;
        const Node& n = _nodes[i];
        Node& parent = _nodes[n.Up / 4];
        const int lane = static_cast<int>(n.Up % 4);
        float box[6];
        for (int r = 0; r < 3; ++r) {
            const V4 lo = Load(n.Box.B[r]), hi = Load(n.Box.B[r + 3]);
            const V4 lo2 = Min(lo, V4{lo[2], lo[3], lo[0], lo[1]});
            const V4 hi2 = Max(hi, V4{hi[2], hi[3], hi[0], hi[1]});
            box[r] = std::min(lo2[0], lo2[1]);
            box[r + 3] = std::max(hi2[0], hi2[1]);
        }
        const glm::vec3 oldLo(parent.Box.B[0][lane], parent.Box.B[1][lane], parent.Box.B[2][lane]);
        const glm::vec3 oldHi(parent.Box.B[3][lane], parent.Box.B[4][lane], parent.Box.B[5][lane]);
        const glm::vec3 newLo(box[0], box[1], box[2]), newHi(box[3], box[4], box[5]);
        if (oldLo == newLo && oldHi == newHi) continue;
        _cost += static_cast<double>(Area(newLo, newHi)) - static_cast<double>(Area(oldLo, oldHi));
        SetBox(parent.Box, lane, newLo, newHi);
        _changed[n.Up / 4] = 1;
    }
    _changed[0] = 0;
    _dirty = false;
    // Colliders that moved apart have stretched the boxes above them: once the tree costs twice what
    // it did when built, a rebuild (at the next Prepare) pays for itself in the walks.
    if (_cost > 2.0 * static_cast<double>(_builtCost) + 1e-3) _rebuildWanted = true;
}

// ---- QueryIndex ----

namespace {

bool SameShape(const WorldShape& a, const WorldShape& b) {
    return a.Type == b.Type && a.Centre == b.Centre && a.AxisX == b.AxisX && a.AxisY == b.AxisY && a.AxisZ == b.AxisZ &&
           a.Half == b.Half;
}

}  // namespace

void QueryIndex::Insert(Collider& c, bool moving) {
    Remove(c);
    const size_t slot = PhysicsAccess::Slot(c);
    if (slot >= Handles.size()) Handles.resize(slot + 1, 0);
    QueryTree& tree = moving ? Moving : Resting;
    const uint32_t item = tree.Insert(&c, c.GetWorldShape());
    Handles[slot] = (moving ? kMovingBit : 0u) | (item + 1);
    glm::vec3 lo, hi;
    tree.Bounds(item, lo, hi);
    Changes.Add(lo, hi, LayerBit(c), nullptr, &tree.Shape(item));
}

void QueryIndex::Remove(Collider& c) {
    const size_t slot = PhysicsAccess::Slot(c);
    if (slot >= Handles.size() || Handles[slot] == 0) return;
    const uint32_t h = Handles[slot];
    QueryTree& tree = (h & kMovingBit) ? Moving : Resting;
    glm::vec3 lo, hi;
    tree.Bounds((h & ~kMovingBit) - 1, lo, hi);
    Changes.Add(lo, hi, LayerBit(c), &tree.Shape((h & ~kMovingBit) - 1), nullptr);
    tree.Remove((h & ~kMovingBit) - 1);
    Handles[slot] = 0;
}

void QueryIndex::Reshape(Collider& c, QueryTree& tree, uint32_t item) {
    const WorldShape& now = c.GetWorldShape();
    const WorldShape& held = tree.Shape(item);
    if (SameShape(held, now)) return;  // a pose written again unchanged
    glm::vec3 lo, hi, lo2, hi2;
    tree.Bounds(item, lo, hi);
    // The shape as it was goes into the journal before the tree holds the new one.
    Physics::Change& change = Changes.Add(lo, hi, LayerBit(c), &held, &now);
    tree.Reshape(item, now, lo2, hi2);
    change.Lo = glm::min(lo, lo2);
    change.Hi = glm::max(hi, hi2);
}

void QueryIndex::MoveSlot(size_t from, size_t to) {
    if (to >= Handles.size()) Handles.resize(to + 1, 0);
    Handles[to] = from < Handles.size() ? Handles[from] : 0;
    if (from < Handles.size()) Handles[from] = 0;
}

void QueryIndex::Reserve(size_t colliders) {
    Resting.Reserve(colliders);
    Moving.Reserve(colliders);
    Handles.reserve(colliders);
}

void QueryIndex::Prepare() {
    Resting.Prepare([&](Collider* c, uint32_t item) { Handles[PhysicsAccess::Slot(*c)] = item + 1; });
    Moving.Prepare([&](Collider* c, uint32_t item) { Handles[PhysicsAccess::Slot(*c)] = kMovingBit | (item + 1); });
}

}  // namespace engine
