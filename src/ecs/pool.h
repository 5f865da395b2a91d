// Component storage: one pool per component type and world.
//
// A pool is a sparse set. `_sparse` maps an entity id to a dense index, `_dense` lists the ids in dense
// order, and the components themselves sit at the same dense index in fixed-size pages. Pages never
// move, so adding a component never invalidates a reference to another one; only removal moves the
// last component into the freed place (the world defers removals while a filter is walked, so
// references taken during a walk stay valid until it ends).
//
// Tag components (empty structs) store no payload: a pool of tags is only the id sets, and Get returns
// one shared instance that has nothing to write.
//
// Pools are created and driven by World; game code reaches components through Entity and Filter.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ecs {

class FilterBase;

namespace detail {

inline constexpr std::uint32_t kNone = 0xffffffffu;

// Process-wide small integers per type, one sequence per family (component types, filter types).
// They index per-world tables, so they must stay small and dense: a counter, not a hash.
template <class Family>
std::uint32_t NextTypeId() {
    static std::atomic<std::uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

template <class Family, class T>
std::uint32_t TypeId() {
    static const std::uint32_t id = NextTypeId<Family>();
    return id;
}

struct ComponentFamily;
struct FilterFamily;

// Capacity for at least `count` elements, growing at least twofold, so that covering one more id at
// a time costs amortised constant time, as push_back does.
template <class V>
void ReserveAtLeast(V& v, std::size_t count) {
    if (v.capacity() < count) v.reserve(std::max(count, 2 * v.capacity()));
}

}  // namespace detail

class PoolBase {
public:
    explicit PoolBase(std::uint32_t typeId) : _typeId(typeId) {}
    PoolBase(const PoolBase&) = delete;
    PoolBase& operator=(const PoolBase&) = delete;
    virtual ~PoolBase() = default;

    // Whether the pool holds storage for the entity. During a filter walk this can differ from the
    // entity's Has<T>() for a moment: a removed component keeps its storage until the walk ends.
    bool Contains(std::uint32_t id) const { return id < _sparse.size() && _sparse[id] != detail::kNone; }

    int Count() const { return static_cast<int>(_dense.size()); }
    std::uint32_t IdAt(int denseIndex) const { return _dense[static_cast<std::size_t>(denseIndex)]; }
    std::uint32_t TypeId() const { return _typeId; }

    virtual void Remove(std::uint32_t id) = 0;  // the entity must be contained
    virtual void Clear() = 0;

    // Makes room for the ids 0 .. ids-1 at once: every id maps without growing, and as many
    // components fit (the world keeps every pool covering all its entities).
    void Cover(std::size_t ids) {
        if (_sparse.size() < ids || _dense.capacity() < ids) Grow(ids);
    }

protected:
    virtual void Grow(std::size_t ids) {
        if (_sparse.size() < ids) _sparse.resize(ids, detail::kNone);
        detail::ReserveAtLeast(_dense, ids);
    }

    // Registers the id and returns its dense index.
    std::uint32_t Insert(std::uint32_t id) {
        if (id >= _sparse.size()) _sparse.resize(static_cast<std::size_t>(id) + 1, detail::kNone);
        const auto index = static_cast<std::uint32_t>(_dense.size());
        _sparse[id] = index;
        _dense.push_back(id);
        return index;
    }

    // Unregisters the id by moving the last id into its place. Returns {freed index, last index}.
    std::pair<std::uint32_t, std::uint32_t> Erase(std::uint32_t id) {
        const std::uint32_t index = _sparse[id];
        const auto last = static_cast<std::uint32_t>(_dense.size() - 1);
        if (index != last) {
            const std::uint32_t moved = _dense[last];
            _dense[index] = moved;
            _sparse[moved] = index;
        }
        _dense.pop_back();
        _sparse[id] = detail::kNone;
        return {index, last};
    }

    void ClearIds() {
        for (std::uint32_t id : _dense) _sparse[id] = detail::kNone;
        _dense.clear();
    }

    std::vector<std::uint32_t> _sparse;
    std::vector<std::uint32_t> _dense;

private:
    friend class World;
    std::uint32_t _typeId;
    std::vector<FilterBase*> _filters;  // filters that include or exclude this type
};

template <class T>
class Pool final : public PoolBase {
    static_assert(std::is_default_constructible_v<T> && std::is_move_assignable_v<T>,
                  "components are plain value types");

public:
    static constexpr bool kIsTag = std::is_empty_v<T>;

    using PoolBase::PoolBase;

    // The entity must be contained.
    T& Get(std::uint32_t id) {
        if constexpr (kIsTag) {
            return TagInstance();
        } else {
            return At(_sparse[id]);
        }
    }

    // The entity must not be contained. The new component is value-initialised.
    T& Add(std::uint32_t id) {
        [[maybe_unused]] const std::uint32_t index = Insert(id);
        if constexpr (kIsTag) {
            return TagInstance();
        } else {
            if ((index >> kPageShift) >= _pages.size()) _pages.push_back(std::make_unique<T[]>(kPageSize));
            T& slot = At(index);
            slot = T{};
            return slot;
        }
    }

    // Resets a contained entity's component to a value-initialised T (a component added again while
    // its old storage is still held by a filter walk).
    T& Reset(std::uint32_t id) {
        T& value = Get(id);
        if constexpr (!kIsTag) value = T{};
        return value;
    }

    void Remove(std::uint32_t id) override {
        const auto [index, last] = Erase(id);
        if constexpr (!kIsTag) {
            if (index != last) At(index) = std::move(At(last));
            At(last) = T{};  // let go of whatever the component held
        }
    }

    void Clear() override {
        if constexpr (!kIsTag) {
            for (std::uint32_t i = 0; i < _dense.size(); ++i) At(i) = T{};
        }
        ClearIds();
    }

private:
    void Grow(std::size_t ids) override {
        PoolBase::Grow(ids);
        if constexpr (!kIsTag) {
            while (_pages.size() * kPageSize < ids) _pages.push_back(std::make_unique<T[]>(kPageSize));
        }
    }

    static constexpr std::uint32_t kPageShift = 10;
    static constexpr std::uint32_t kPageSize = 1u << kPageShift;

    T& At(std::uint32_t index) { return _pages[index >> kPageShift][index & (kPageSize - 1)]; }

    static T& TagInstance() {
        static T tag{};
        return tag;
    }

    std::vector<std::unique_ptr<T[]>> _pages;
};

}  // namespace ecs
