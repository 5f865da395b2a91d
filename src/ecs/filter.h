// Filters: the live set of entities that have every included component and not the excluded one.
//
//     ecs::Filter<ecs::Inc<Moving, Polar>, ecs::Exc<Dead>>& f = world.GetFilter<ecs::Inc<Moving, Polar>,
//                                                                                ecs::Exc<Dead>>();
//     for (auto i : f) f.Get2(i).Z += step;
//
// A filter is owned by its world, one object per type list, and is kept current by every add, remove
// and destroy: nothing ever scans all entities to find members.
//
// Walking. Range-for locks the filter for the length of the loop (also when the loop is left by break
// or by an exception). While any filter of a world is locked, changes to which entities belong where
// are queued: components removed and entities destroyed keep their storage, and no filter gains or
// loses members, until the last lock of the world is released. So, during a walk, positions 0 ..
// count-1 keep naming the same entities and references from Get1..Get4 stay valid, whatever the
// walking code adds, removes or destroys, on the walked entity or on others. Has<T>() and IsAlive()
// answer the new state at once. Walks nest, over the same filter or others.
//
// Code that walks by index instead of range-for must bracket the walk with Lock() / Unlock().
//
// Include "ecs/world.h" to use filters: the members that need World are defined there.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "ecs/entity.h"
#include "ecs/pool.h"

namespace ecs {

template <class... T>
struct Inc {};
template <class... T>
struct Exc {};

class FilterBase {
public:
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;
    virtual ~FilterBase() = default;

    int GetEntitiesCount() const { return static_cast<int>(_members.size()); }
    bool IsEmpty() const { return _members.empty(); }

    // The member at a position, 0 <= i < GetEntitiesCount().
    Entity GetEntity(int i) const;

    void Lock();
    void Unlock();
    bool IsLocked() const { return _locks > 0; }

    struct Sentinel {};

    // Yields positions 0 .. count-1 and holds a lock on the filter while it exists.
    class Iterator {
    public:
        explicit Iterator(FilterBase* filter) : _filter(filter) {
            _filter->Lock();
            _end = _filter->GetEntitiesCount();
        }
        Iterator(const Iterator& other) : _filter(other._filter), _i(other._i), _end(other._end) {
            if (_filter) _filter->Lock();
        }
        Iterator(Iterator&& other) noexcept : _filter(other._filter), _i(other._i), _end(other._end) {
            other._filter = nullptr;
        }
        Iterator& operator=(const Iterator&) = delete;
        Iterator& operator=(Iterator&&) = delete;
        ~Iterator() {
            if (_filter) _filter->Unlock();
        }

        int operator*() const { return _i; }
        Iterator& operator++() {
            ++_i;
            return *this;
        }
        friend bool operator==(const Iterator& it, Sentinel) { return it._i >= it._end; }

    private:
        FilterBase* _filter;
        int _i = 0;
        int _end = 0;
    };

    Iterator begin() { return Iterator(this); }
    Sentinel end() { return {}; }

protected:
    FilterBase(World& world, std::vector<std::uint32_t> include, std::vector<std::uint32_t> exclude)
        : _world(&world), _include(std::move(include)), _exclude(std::move(exclude)) {}

    std::uint32_t MemberAt(int i) const {
        assert(i >= 0 && i < GetEntitiesCount());
        return _members[static_cast<std::size_t>(i)];
    }

private:
    friend class World;

    bool Contains(std::uint32_t id) const { return id < _positions.size() && _positions[id] != detail::kNone; }

    World* _world;
    std::vector<std::uint32_t> _include;    // component type ids
    std::vector<std::uint32_t> _exclude;    // component type ids
    std::vector<std::uint32_t> _members;    // entity ids, in the order they joined (with swap-removal)
    std::vector<std::uint32_t> _positions;  // entity id -> position in _members, or kNone
    int _locks = 0;
};

namespace detail {
template <class T, class... Xs>
inline constexpr bool kNoneOf = (!std::is_same_v<T, Xs> && ...);
}  // namespace detail

template <class IncList, class ExcList = Exc<>>
class Filter;

template <class... I, class... X>
class Filter<Inc<I...>, Exc<X...>> final : public FilterBase {
    static_assert(sizeof...(I) >= 1 && sizeof...(I) <= 4, "a filter includes one to four component types");
    static_assert(sizeof...(X) <= 1, "a filter excludes at most one component type");
    static_assert((detail::kNoneOf<I, X...> && ...), "a type cannot be both included and excluded");
    static_assert(((std::is_same_v<I, std::remove_cvref_t<I>>)&&...), "list plain component types");

public:
    template <std::size_t N>
    auto& Get(int i) const {
        return std::get<N>(_pools)->Get(MemberAt(i));
    }
    auto& Get1(int i) const { return Get<0>(i); }
    auto& Get2(int i) const requires(sizeof...(I) >= 2) { return Get<1>(i); }
    auto& Get3(int i) const requires(sizeof...(I) >= 3) { return Get<2>(i); }
    auto& Get4(int i) const requires(sizeof...(I) >= 4) { return Get<3>(i); }

private:
    friend class World;

    Filter(World& world, Pool<I>*... pools, std::vector<std::uint32_t> include, std::vector<std::uint32_t> exclude)
        : FilterBase(world, std::move(include), std::move(exclude)), _pools(pools...) {}

    std::tuple<Pool<I>*...> _pools;
};

}  // namespace ecs
