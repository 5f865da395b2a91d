#pragma once
// The table of type names used in asset files: component types for scenes and templates, and asset
// types for the designer data files. Each layer registers its types in one function called at start
// (static registration would be dropped by the linker from static libraries).
#include <map>
#include <memory>
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/scene_object.h"

// Names a component type for the registry; place inside the class body.
#define SPINSHOT_COMPONENT(Name) \
    const char* TypeName() const override { return #Name; }

namespace engine {

class TypeRegistry {
public:
    using ComponentFactory = std::unique_ptr<Component> (*)();
    using AssetFactory = std::unique_ptr<Asset> (*)();

    template <class T>
    static void RegisterComponent(const std::string& name) {
        Components()[name] = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    }
    template <class T>
    static void RegisterAsset(const std::string& name) {
        Assets()[name] = [] { return std::unique_ptr<Asset>(std::make_unique<T>()); };
    }
    static std::unique_ptr<Component> CreateComponent(const std::string& name);
    static std::unique_ptr<Asset> CreateAsset(const std::string& name);
    static bool HasComponent(const std::string& name) { return Components().count(name) != 0; }
    static bool HasAsset(const std::string& name) { return Assets().count(name) != 0; }

private:
    static std::map<std::string, ComponentFactory>& Components();
    static std::map<std::string, AssetFactory>& Assets();
};

}  // namespace engine
