/*
 * Keeps entity records, per-entity component bit masks, component pools and filter member lists in
 * step with each other. The masks lead: a change flips the bit first, then storage and filter
 * membership are brought in line with it, at once when no filter is being walked, otherwise
 * through the _changes queue. That queue is replayed when the last walk lock is released, and ids
 * destroyed during the walk become reusable then. Handles reach a world through its slot and
 * generation in g_worlds, so emptying the slot makes them all stale together.
 */
#include "ecs/world.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <stdexcept>
#include <string>

namespace ecs {

namespace detail {

void ThrowNotAlive(const char* operation) {
    throw std::logic_error(std::string("ecs: Entity::") + operation + " on an entity that is not alive");
}

}  // namespace detail

World::World() {
    // The search starts at 1 because _slot == 0 is how IsAlive recognises a destroyed world.
    for (std::size_t i = 1; i < detail::kMaxWorlds; ++i) {
        detail::WorldSlot& slot = detail::g_worlds[i];
        if (slot.world) continue;
        slot.world = this;
        // A new generation per occupant keeps handles of the slot's previous world from matching
        // this one. The wrap goes to 1, since WorldAt treats generation 0 as no world.
        slot.gen = slot.gen == 0xffffffffu ? 1 : slot.gen + 1;
        _slot = static_cast<std::uint16_t>(i);
        _slotGen = slot.gen;
        return;
    }
    throw std::length_error("ecs: too many worlds alive at once");
}

World::~World() {
    // Deleting a world in the middle of a walk leaves the walking code with dangling filters; that is
    // the caller's bug, but tearing down must not throw.
    assert(_lockDepth == 0);
    // Destroy throws while the depth is positive, and an exception leaving a destructor ends the
    // program, so the depth is zeroed for builds where the assert is compiled out.
    _lockDepth = 0;
    Destroy();
}

void World::Destroy() {
    if (!IsAlive()) return;
    if (_lockDepth > 0) throw std::logic_error("ecs: World::Destroy during a filter walk");
    // The slot's generation stays in the table, so the next world to use the slot continues from
    // it.
    detail::g_worlds[_slot].world = nullptr;
    _slot = 0;
    _slotGen = 0;
    for (auto& pool : _pools) {
        if (pool) pool->Clear();
    }
    // The filter objects survive because callers still hold references from GetFilter; only their
    // contents go.
    for (FilterBase* filter : _filterList) {
        filter->_members.clear();
        filter->_positions.clear();
    }
    _entities.clear();
    _free.clear();
    _pendingFree.clear();
    _masks.clear();
    _changes.clear();
    _aliveCount = 0;
}

void World::ThrowIfDestroyed(const char* operation) const {
    if (!IsAlive()) throw std::logic_error(std::string("ecs: World::") + operation + " on a destroyed world");
}

Entity World::NewEntity() {
    ThrowIfDestroyed("NewEntity");
    std::uint32_t id;
    // A reused id needs no further reset: DestroyEntity has already cleared its mask bits, zeroed
    // its component count and moved its generation on.
    if (!_free.empty()) {
        id = _free.back();
        _free.pop_back();
    } else {
        // kNone marks "not a member" in filter positions, so no entity may have it as an id.
        if (_entities.size() >= detail::kNone) throw std::length_error("ecs: out of entity ids");
        id = static_cast<std::uint32_t>(_entities.size());
        _entities.emplace_back();
        _masks.resize(_masks.size() + _maskWords, 0);
        if (_entities.size() > _covered) {
            // The first entity makes room for 64, the 65th raises that to 128 and the 129th to
            // 256.
            _covered = std::max<std::size_t>({_entities.size(), 2 * _covered, 64});
            for (auto& pool : _pools)
                if (pool) Cover(*pool);
            for (FilterBase* filter : _filterList) Cover(*filter);
            detail::ReserveAtLeast(_free, _covered);
            detail::ReserveAtLeast(_pendingFree, _covered);
            detail::ReserveAtLeast(_changes, _covered);
        }
    }
    _entities[id].alive = true;
    ++_aliveCount;
    return HandleOf(id);
}

void World::AddPool(std::unique_ptr<PoolBase> pool) {
    const std::uint32_t type = pool->TypeId();
    if (type >= _pools.size()) _pools.resize(static_cast<std::size_t>(type) + 1);
    if (type >= _maskWords * 64) {
        // A type id beyond the masks' width: widen every entity's mask. Happens while a level is set
        // up, when the game's component types are first used.
        const std::uint32_t words = type / 64 + 1;
        // The stride of the mask array changes, so words must be moved, not just appended. With
        // type 70 the width goes from 1 to 2 words, and entity 3's word moves from index 3 to
        // index 6.
        std::vector<std::uint64_t> masks(_entities.size() * words, 0);
        for (std::size_t e = 0; e < _entities.size(); ++e) {
            for (std::uint32_t w = 0; w < _maskWords; ++w) masks[e * words + w] = _masks[e * _maskWords + w];
        }
        _masks = std::move(masks);
        _maskWords = words;
    }
    Cover(*pool);
    _pools[type] = std::move(pool);
}

void World::Cover(FilterBase& filter) const {
    if (filter._positions.size() < _covered) filter._positions.resize(_covered, detail::kNone);
    detail::ReserveAtLeast(filter._members, _covered);
}

void World::AddFilter(std::uint32_t filterType, std::unique_ptr<FilterBase> owned) {
    if (filterType >= _filters.size()) _filters.resize(static_cast<std::size_t>(filterType) + 1);
    FilterBase& filter = *owned;
    Cover(filter);
    _filters[filterType] = std::move(owned);
    _filterList.push_back(&filter);
    // Excluded pools know the filter too, because gaining or losing an excluded component also
    // changes membership. The pools must exist by now; MakeFilter creates them first.
    for (std::uint32_t type : filter._include) _pools[type]->_filters.push_back(&filter);
    for (std::uint32_t type : filter._exclude) _pools[type]->_filters.push_back(&filter);

    // Every member has every included type, so the smallest included pool holds all candidates.
    const PoolBase* smallest = _pools[filter._include.front()].get();
    for (std::uint32_t type : filter._include) {
        if (_pools[type]->Count() < smallest->Count()) smallest = _pools[type].get();
    }
    // UpdateMembership tests the masks, so an id whose storage outlives its component during a
    // walk is not let in.
    for (int k = 0; k < smallest->Count(); ++k) UpdateMembership(filter, smallest->IdAt(k));
}

// The caller has already set the bit; this brings the filters in line, or queues that work so
// member lists do not shift under a walk.
void World::Changed(std::uint32_t id, PoolBase& pool) {
    if (_lockDepth > 0) {
        _changes.push_back({id, pool.TypeId()});
        return;
    }
    for (FilterBase* filter : pool._filters) UpdateMembership(*filter, id);
}

// The bit must be set on entry, or the component count would wrap below zero. DelComponent and
// DelAll both test it first.
void World::RemoveComponent(std::uint32_t id, std::uint32_t type) {
    ClearBit(id, type);
    const std::uint32_t left = --_entities[id].components;
    PoolBase& pool = *_pools[type];
    if (_lockDepth > 0) {
        _changes.push_back({id, type});  // storage stays until the walk ends
    } else {
        pool.Remove(id);
        for (FilterBase* filter : pool._filters) UpdateMembership(*filter, id);
    }
    // The mask is empty by now, so DestroyEntity only has to retire the record and the id.
    if (left == 0) DestroyEntity(id);
}

void World::DestroyEntity(std::uint32_t id) {
    const std::size_t base = std::size_t{id} * _maskWords;
    for (std::uint32_t w = 0; w < _maskWords; ++w) {
        // The word is read again on each turn, and ClearBit removes its lowest set bit, so the
        // loop ends when the word is empty. Bit 3 of word 1 is type 67.
        while (std::uint64_t bits = _masks[base + w]) {
            const auto type = w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
            ClearBit(id, type);
            PoolBase& pool = *_pools[type];
            if (_lockDepth > 0) {
                _changes.push_back({id, type});
            } else {
                pool.Remove(id);
                for (FilterBase* filter : pool._filters) UpdateMembership(*filter, id);
            }
        }
    }
    EntityRecord& record = _entities[id];
    record.components = 0;
    record.alive = false;
    // Moving the generation on makes existing handles to this id stale. It wraps from 0xffff to 1,
    // so 0 is never used.
    record.gen = record.gen == 0xffff ? 1 : static_cast<std::uint16_t>(record.gen + 1);
    --_aliveCount;
    // During a walk the id must not be handed out again: the walk may still name it.
    (_lockDepth > 0 ? _pendingFree : _free).push_back(id);
}

// Works out membership from the masks and acts only on a difference, which makes repeated calls
// for the same id harmless.
void World::UpdateMembership(FilterBase& filter, std::uint32_t id) {
    bool wanted = true;
    for (std::uint32_t type : filter._include) {
        if (!HasBit(id, type)) {
            wanted = false;
            break;
        }
    }
    if (wanted) {
        for (std::uint32_t type : filter._exclude) {
            if (HasBit(id, type)) wanted = false;
        }
    }
    if (wanted == filter.Contains(id)) return;

    auto& members = filter._members;
    auto& positions = filter._positions;
    if (wanted) {
        if (id >= positions.size()) {
            positions.resize(std::max(static_cast<std::size_t>(id) + 1, _entities.size()), detail::kNone);
        }
        positions[id] = static_cast<std::uint32_t>(members.size());
        members.push_back(id);
    } else {
        // Removal swaps in the last member: taking 4 out of [4, 7, 9] leaves [9, 7] with
        // positions[9] = 0. Clearing positions[id] must come last, because id may itself be the
        // last member.
        const std::uint32_t position = positions[id];
        const std::uint32_t last = members.back();
        members[position] = last;
        positions[last] = position;
        members.pop_back();
        positions[id] = detail::kNone;
    }
}

void World::ReleaseLock() {
    assert(_lockDepth > 0);
    // Nested walks each hold a lock, so changes are applied only when the outermost one ends.
    if (--_lockDepth == 0 && (!_changes.empty() || !_pendingFree.empty())) ApplyChanges();
}

void World::ApplyChanges() {
    // Replaying is idempotent: each entry re-reads the entity's final bits, so an entry for a component
    // that was removed and added again, or an entity destroyed after a change, comes out right.
    for (std::size_t k = 0; k < _changes.size(); ++k) {
        const Change change = _changes[k];
        PoolBase& pool = *_pools[change.type];
        // A component removed and added again in the same walk has its bit set here, so its
        // storage is kept.
        if (pool.Contains(change.id) && !HasBit(change.id, change.type)) pool.Remove(change.id);
        for (FilterBase* filter : pool._filters) UpdateMembership(*filter, change.id);
    }
    _changes.clear();
    _free.insert(_free.end(), _pendingFree.begin(), _pendingFree.end());
    _pendingFree.clear();
}

}  // namespace ecs
