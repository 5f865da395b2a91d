#include "engine/core/object.h"

#include <vector>

namespace engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};
// Slot 0 is never used, so a zeroed Ref never resolves. The table is never destroyed: objects held
// by other statics (the runtime's scenes, the asset database's templates) die at exit after it would.
std::vector<Slot>& Slots() {
    static auto* slots = new std::vector<Slot>(1);
    return *slots;
}
std::vector<uint32_t>& FreeSlots() {
    static auto* free = new std::vector<uint32_t>();
    return *free;
}
}  // namespace

Object::Object() {
    auto& slots = Slots();
    auto& free = FreeSlots();
    if (!free.empty()) {
        _slot = free.back();
        free.pop_back();
    } else {
        _slot = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        // Room for every slot to be freed: destroying objects in play then never allocates.
        if (free.capacity() < slots.capacity()) free.reserve(slots.capacity());
    }
    Slot& s = slots[_slot];
    // Generations wrap past zero: zero is reserved for "never set".
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.object = this;
    _generation = s.generation;
}

Object::~Object() {
    auto& slots = Slots();
    slots[_slot].object = nullptr;
    FreeSlots().push_back(_slot);
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    auto& slots = Slots();
    if (slot >= slots.size()) return nullptr;
    const Slot& s = slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace engine
