// The world of entities: entity records, one component pool per type, and the filters over them.
//
//     ecs::World world;
//     ecs::Entity e = world.NewEntity();
//     e.Get<Polar>().Z = 4.f;           // get-or-add, zero-filled on add
//     auto& moving = world.GetFilter<ecs::Inc<Moving, Polar>>();
//
// Lifetime. Destroy() (or the destructor) destroys every entity; afterwards every handle into the world
// tests not alive, however long ago it was copied. Handles find their world through a process-wide
// table of live worlds indexed by slot and checked by generation, so a handle never follows a pointer
// into a freed world. Worlds and their handles belong to the main thread.
//
// Entities. Ids of destroyed entities are reused, LIFO, each time under a new 16-bit generation. An
// entity whose last component is removed with Del is destroyed, as is usual for this kind of framework
// (an entity is its components; a bare event entity whose event was consumed must not linger). A
// fresh entity from NewEntity() has no components and stays alive until its first component comes and
// goes or until it is destroyed.
//
// Structural changes during filter walks are deferred; see filter.h.
//
// Memory. Pools and filters have room for every entity of the world from the moment the entity is
// made (room grows in doublings ahead of the entity count), so adding or removing components never
// allocates, even when a pool is first used in the middle of a level. The queue of changes made
// during walks grows to the most a walk has made and then stays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "ecs/entity.h"
#include "ecs/filter.h"
#include "ecs/pool.h"

namespace ecs {

class Systems;

namespace detail {

// The table of live worlds. Slot 0 is never used, so no handle with slot 0 is ever alive.
struct WorldSlot {
    World* world = nullptr;
    std::uint32_t gen = 0;
};
inline constexpr std::size_t kMaxWorlds = 1024;
inline WorldSlot g_worlds[kMaxWorlds];

inline World* WorldAt(std::uint16_t slot, std::uint32_t gen) {
    if (gen == 0 || slot >= kMaxWorlds) return nullptr;
    const WorldSlot& s = g_worlds[slot];
    return s.gen == gen ? s.world : nullptr;
}

[[noreturn]] void ThrowNotAlive(const char* operation);

}  // namespace detail

class World {
public:
    // Throws std::length_error when kMaxWorlds worlds are alive at once.
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Throws std::logic_error once the world is destroyed.
    Entity NewEntity();

    // Destroys every entity; afterwards every handle into this world tests not alive and the world
    // accepts no new entities or filters. Filters already handed out stay valid objects (empty) until
    // the World itself is deleted. Throws std::logic_error during a filter walk. Idempotent.
    void Destroy();
    bool IsAlive() const { return _slot != 0; }

    int GetEntitiesCount() const { return _aliveCount; }

    // The world's filter for this type list: the same object on every call. Creating it walks the
    // smallest included pool once; later calls are a table look-up. Throws std::logic_error once the
    // world is destroyed.
    template <class IncList, class ExcList = Exc<>>
    Filter<IncList, ExcList>& GetFilter();

    // Removes T from every entity that has it (the one-frame step of a system group).
    template <class T>
    void DelAll();

    // True while any filter of this world is being walked.
    bool IsLocked() const { return _lockDepth > 0; }

private:
    friend class Entity;
    friend class FilterBase;
    friend class Systems;

    struct EntityRecord {
        std::uint16_t gen = 1;
        bool alive = false;
        std::uint32_t components = 0;
    };

    struct Change {
        std::uint32_t id;
        std::uint32_t type;
    };

    bool IsEntityAlive(std::uint32_t id, std::uint16_t gen) const {
        return id < _entities.size() && _entities[id].alive && _entities[id].gen == gen;
    }
    Entity HandleOf(std::uint32_t id) const { return Entity(id, _entities[id].gen, _slot, _slotGen); }

    bool HasBit(std::uint32_t id, std::uint32_t type) const {
        if (type >= _maskWords * 64) return false;
        return (_masks[std::size_t{id} * _maskWords + (type >> 6)] >> (type & 63)) & 1u;
    }
    void SetBit(std::uint32_t id, std::uint32_t type) {
        _masks[std::size_t{id} * _maskWords + (type >> 6)] |= std::uint64_t{1} << (type & 63);
    }
    void ClearBit(std::uint32_t id, std::uint32_t type) {
        _masks[std::size_t{id} * _maskWords + (type >> 6)] &= ~(std::uint64_t{1} << (type & 63));
    }

    template <class T>
    Pool<T>& GetPool() {
        static_assert(std::is_same_v<T, std::remove_cvref_t<T>>, "use the plain component type");
        const std::uint32_t type = detail::TypeId<detail::ComponentFamily, T>();
        if (type < _pools.size() && _pools[type]) return static_cast<Pool<T>&>(*_pools[type]);
        auto pool = std::make_unique<Pool<T>>(type);
        Pool<T>& ref = *pool;
        AddPool(std::move(pool));
        return ref;
    }

    template <class T>
    T& GetComponent(std::uint32_t id);
    template <class T>
    void DelComponent(std::uint32_t id) {
        const std::uint32_t type = detail::TypeId<detail::ComponentFamily, T>();
        if (HasBit(id, type)) RemoveComponent(id, type);
    }

    template <class... I, class... X>
    FilterBase& MakeFilter(Inc<I...>*, Exc<X...>*);

    void AddPool(std::unique_ptr<PoolBase> pool);
    void AddFilter(std::uint32_t filterType, std::unique_ptr<FilterBase> filter);
    void Changed(std::uint32_t id, PoolBase& pool);
    void RemoveComponent(std::uint32_t id, std::uint32_t type);
    void DestroyEntity(std::uint32_t id);
    void UpdateMembership(FilterBase& filter, std::uint32_t id);
    void ReleaseLock();
    void ApplyChanges();
    void ThrowIfDestroyed(const char* operation) const;

    std::uint16_t _slot = 0;
    std::uint32_t _slotGen = 0;

    std::vector<EntityRecord> _entities;
    std::vector<std::uint32_t> _free;         // ids ready for reuse
    std::vector<std::uint32_t> _pendingFree;  // ids destroyed during a walk, free once it ends
    int _aliveCount = 0;

    // One bit per component type and entity: bit t of entity e is word e * _maskWords + t / 64.
    std::vector<std::uint64_t> _masks;
    std::uint32_t _maskWords = 1;

    std::vector<std::unique_ptr<PoolBase>> _pools;      // by component type id; gaps are null
    std::vector<std::unique_ptr<FilterBase>> _filters;  // by filter type id; gaps are null
    std::vector<FilterBase*> _filterList;               // creation order

    int _lockDepth = 0;
    std::vector<Change> _changes;  // queued while locked

    // Ids every pool and filter has room for. It grows in doublings ahead of the entity count, and
    // every pool and filter grows with it at once, so that a level allocates for its entities while
    // it is built and a frame of play, adding and removing components, never does.
    std::size_t _covered = 0;
    void Cover(PoolBase& pool) const { pool.Cover(_covered); }
    void Cover(FilterBase& filter) const;
};

// ---- World templates ----

template <class T>
T& World::GetComponent(std::uint32_t id) {
    Pool<T>& pool = GetPool<T>();
    const std::uint32_t type = pool.TypeId();
    if (HasBit(id, type)) return pool.Get(id);
    SetBit(id, type);
    ++_entities[id].components;
    // Storage can still be there when the component was removed earlier in the same walk.
    T& value = pool.Contains(id) ? pool.Reset(id) : pool.Add(id);
    Changed(id, pool);
    return value;
}

template <class IncList, class ExcList>
Filter<IncList, ExcList>& World::GetFilter() {
    using F = Filter<IncList, ExcList>;
    const std::uint32_t type = detail::TypeId<detail::FilterFamily, F>();
    if (type < _filters.size() && _filters[type]) return static_cast<F&>(*_filters[type]);
    ThrowIfDestroyed("GetFilter");
    return static_cast<F&>(MakeFilter(static_cast<IncList*>(nullptr), static_cast<ExcList*>(nullptr)));
}

template <class... I, class... X>
FilterBase& World::MakeFilter(Inc<I...>*, Exc<X...>*) {
    using F = Filter<Inc<I...>, Exc<X...>>;
    (GetPool<X>(), ...);
    std::vector<std::uint32_t> include{GetPool<I>().TypeId()...};
    std::vector<std::uint32_t> exclude{GetPool<X>().TypeId()...};
    std::unique_ptr<F> filter(new F(*this, &GetPool<I>()..., std::move(include), std::move(exclude)));
    F& ref = *filter;
    AddFilter(detail::TypeId<detail::FilterFamily, F>(), std::move(filter));
    return ref;
}

template <class T>
void World::DelAll() {
    const std::uint32_t type = detail::TypeId<detail::ComponentFamily, T>();
    if (type >= _pools.size() || !_pools[type]) return;
    const PoolBase& pool = *_pools[type];
    // From the back: outside a walk each removal takes the last element, so nothing moves under us;
    // inside a walk removals only clear bits and the storage stays put.
    for (int k = pool.Count() - 1; k >= 0; k = std::min(k, pool.Count()) - 1) {
        const std::uint32_t id = pool.IdAt(k);
        if (HasBit(id, type)) RemoveComponent(id, type);
    }
}

// ---- FilterBase members that need World ----

inline Entity FilterBase::GetEntity(int i) const { return _world->HandleOf(MemberAt(i)); }

inline void FilterBase::Lock() {
    ++_locks;
    ++_world->_lockDepth;
}

inline void FilterBase::Unlock() {
    assert(_locks > 0);
    --_locks;
    _world->ReleaseLock();
}

// ---- Entity members ----

inline World* Entity::LiveWorld() const {
    World* world = detail::WorldAt(_worldSlot, _worldGen);
    return world && world->IsEntityAlive(_id, _gen) ? world : nullptr;
}

inline bool Entity::IsAlive() const { return LiveWorld() != nullptr; }

inline World* Entity::GetWorld() const { return detail::WorldAt(_worldSlot, _worldGen); }

template <class T>
T& Entity::Get() const {
    World* world = LiveWorld();
    if (!world) detail::ThrowNotAlive("Get");
    return world->GetComponent<T>(_id);
}

template <class T>
bool Entity::Has() const {
    const World* world = LiveWorld();
    return world && world->HasBit(_id, detail::TypeId<detail::ComponentFamily, T>());
}

template <class T>
void Entity::Del() const {
    if (World* world = LiveWorld()) world->DelComponent<T>(_id);
}

inline void Entity::Destroy() const {
    if (World* world = LiveWorld()) world->DestroyEntity(_id);
}

}  // namespace ecs
