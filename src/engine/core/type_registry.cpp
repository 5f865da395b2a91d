/*
 * Maps type names to factory functions and makes a new, caller-owned object on each successful
 * lookup.
 */
#include "engine/core/type_registry.h"

namespace engine {

// Built on first use, so registration does not depend on static initialisation order.
std::map<std::string, TypeRegistry::ComponentFactory>& TypeRegistry::Components() {
    static std::map<std::string, ComponentFactory> map;
    return map;
}

std::map<std::string, TypeRegistry::AssetFactory>& TypeRegistry::Assets() {
    static std::map<std::string, AssetFactory> map;
    return map;
}

std::unique_ptr<Component> TypeRegistry::CreateComponent(const std::string& name) {
    auto it = Components().find(name);
    // An unregistered name gives nullptr; find, unlike operator[], adds no entry.
    return it == Components().end() ? nullptr : it->second();
}

std::unique_ptr<Asset> TypeRegistry::CreateAsset(const std::string& name) {
    auto it = Assets().find(name);
    return it == Assets().end() ? nullptr : it->second();
}

}  // namespace engine
