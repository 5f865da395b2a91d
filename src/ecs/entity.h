// Entity handles.
//
// An Entity is a small value (12 bytes) that names one entity of one world: the entity's id, the
// generation the id had when the handle was made, and the world's slot in the table of live worlds
// together with that slot's generation. It is copied freely and stored in components and scene
// objects; it never owns anything.
//
// The all-zero value, Entity{}, is "no entity": it is never alive.
//
// A handle stays safe to test after its entity or its whole world is gone. Liveness is answered by
// the table of live worlds (see world.h), never by following a pointer into a freed world, so a handle
// copied into a scene object long before its level was unloaded simply tests not alive.
//
// Include "ecs/world.h" to use handles: the member templates below are defined there.
#pragma once

#include <cstdint>

namespace ecs {

class World;

class Entity {
public:
    constexpr Entity() = default;

    // Returns the entity's T, adding a value-initialised T first if the entity has none. The reference
    // stays valid until T is removed from this entity, or (outside a filter walk) from any entity of
    // the world. Throws std::logic_error when the entity is not alive.
    template <class T>
    T& Get() const;

    // False for an entity that is not alive.
    template <class T>
    bool Has() const;

    // Removes T; no effect when absent or when the entity is not alive. Removing the entity's last
    // component destroys the entity.
    template <class T>
    void Del() const;

    // Removes every component and frees the id for reuse under a new generation. No effect when the
    // entity is not alive.
    void Destroy() const;

    // True when the world exists and is not destroyed, the entity is in use and its generation is the
    // one this handle was made with.
    bool IsAlive() const;

    constexpr bool IsNull() const { return _id == 0 && _gen == 0 && _worldSlot == 0 && _worldGen == 0; }
    constexpr std::uint32_t Id() const { return _id; }
    constexpr std::uint16_t Gen() const { return _gen; }

    // The world this entity belongs to, or nullptr once that world is destroyed (or for no entity).
    World* GetWorld() const;

    friend constexpr bool operator==(const Entity&, const Entity&) = default;

private:
    friend class World;
    constexpr Entity(std::uint32_t id, std::uint16_t gen, std::uint16_t worldSlot, std::uint32_t worldGen)
        : _id(id), _gen(gen), _worldSlot(worldSlot), _worldGen(worldGen) {}

    // The world, if this handle's entity is alive in it; nullptr otherwise.
    World* LiveWorld() const;

    std::uint32_t _id = 0;
    std::uint16_t _gen = 0;
    std::uint16_t _worldSlot = 0;
    std::uint32_t _worldGen = 0;
};

}  // namespace ecs
