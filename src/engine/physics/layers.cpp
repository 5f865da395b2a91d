// Layer names and the collision matrix, and the registration of this module's types.
#include <set>

#include "engine/core/process_state.h"
#include "engine/physics/physics.h"

namespace engine {
namespace {

// Bit j of Rows[i] is set when layers i and j touch. Whatever fills Rows must set both directions,
// because LayersTouch reads only row a.
struct LayerTable {
    std::array<std::string, 32> Names;
    std::array<uint32_t, 32> Rows;
};

LayerTable MakeDefault() {
    LayerTable t;
    t.Names[0] = "Default";
    t.Rows.fill(AllLayers);
    return t;
}

LayerTable& Table() {
    // A function-local static is built on first use, so static initialisers in other source files
    // can reach it safely.
    static LayerTable table = MakeDefault();
    return table;
}

}  // namespace

void PhysicsLayers::Reflect(Reflector& r) {
    r("Names", Names);
    r("Touches", Touches);
}

void PhysicsLayers::AfterLoad(Reflector& r) {
    if (Names.size() > 32) r.Error(r.Pointer() + "/Names", "at most 32 layers, found " + std::to_string(Names.size()));
    // Empty names never enter the set, so several unused numbers don't count as duplicates, while
    // an empty name in Touches is reported as unknown.
    std::set<std::string> seen;
    for (size_t i = 0; i < Names.size(); ++i)
        if (!Names[i].empty() && !seen.insert(Names[i]).second)
            r.Error(r.Pointer() + "/Names/" + std::to_string(i), "layer \"" + Names[i] + "\" is named twice");
    for (const auto& [name, others] : Touches) {
        const std::string at = r.Pointer() + "/Touches/" + reflect_detail::PointerToken(name);
        if (!seen.count(name)) r.Error(at, "no layer \"" + name + "\" in Names");
        for (size_t i = 0; i < others.size(); ++i)
            if (!seen.count(others[i]))
                r.Error(at + "/" + std::to_string(i), "no layer \"" + others[i] + "\" in Names");
    }
}

std::array<uint32_t, 32> PhysicsLayers::Matrix() const {
    std::array<uint32_t, 32> rows{};
    auto index = [&](const std::string& name) {
        // Stopping at 32 keeps the result usable as a row index and shift count even when Names is
        // longer.
        for (size_t i = 0; i < Names.size() && i < 32; ++i)
            if (!name.empty() && Names[i] == name) return static_cast<int>(i);
        return -1;
    };
    for (const auto& [name, others] : Touches) {
        const int a = index(name);
        if (a < 0) continue;
        for (const std::string& other : others) {
            const int b = index(other);
            if (b < 0) continue;
            // Setting both bits makes a one-sided entry symmetric. With Names Default, Player,
            // Ground and Player listing Ground, a = 1 and b = 2: row 1 gains 4, row 2 gains 2, and
            // row 0 stays 0.
            rows[static_cast<size_t>(a)] |= 1u << b;
            rows[static_cast<size_t>(b)] |= 1u << a;
        }
    }
    return rows;
}

void Physics::SetLayers(const PhysicsLayers& layers) {
    LayerTable& t = Table();
    // Clearing first drops names left from a longer earlier list.
    t.Names = {};
    for (size_t i = 0; i < layers.Names.size() && i < 32; ++i) t.Names[i] = layers.Names[i];
    t.Rows = layers.Matrix();
}

void Physics::ResetLayers() { Table() = MakeDefault(); }

int Physics::NameToLayer(std::string_view name) {
    // Unused layers hold empty names, so an empty query would otherwise match the first of them.
    if (name.empty()) return -1;
    const LayerTable& t = Table();
    for (size_t i = 0; i < t.Names.size(); ++i)
        if (t.Names[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Physics::LayerToName(int layer) {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string none;
    if (layer < 0 || layer > 31) return none;
    return Table().Names[static_cast<size_t>(layer)];
}

bool Physics::LayersTouch(int a, int b) {
    // Checked before the shift, which is undefined for a negative count or one above 31.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (Table().Rows[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t Physics::LayerMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names)
        if (const int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
    return mask;
}

void RegisterPhysicsTypes() {
    TypeRegistry::RegisterComponent<BoxCollider>("BoxCollider");
    TypeRegistry::RegisterComponent<SphereCollider>("SphereCollider");
    TypeRegistry::RegisterComponent<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::RegisterComponent<CylinderCollider>("CylinderCollider");
    TypeRegistry::RegisterComponent<Rigidbody>("Rigidbody");
    TypeRegistry::RegisterAsset<PhysicsLayers>("PhysicsLayers");
}

namespace {
// The flag exists for its initialiser, which hands over the reset callback during static
// initialisation.
[[maybe_unused]] const bool kReset = ProcessState::Register("physics settings", [] {
    Physics::ResetLayers();
    Physics::Gravity = Physics::DefaultGravity;
});
}  // namespace

}  // namespace engine
