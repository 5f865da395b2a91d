#pragma once
// Object trees as designer data, and copies of them.
//
// An object in a scene or template file:
//   { "name": "Cube", "layer": 8, "tag": "", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],     (local values)
//     "components": [ { "type": "Destroyable", "Health": 3 } ],
//     "children": [ ... ] }
// or an instance of a template with optional overrides of name, layer, active and the transform:
//   { "template": "templates/Coin", "position": [0, 3, 20] }   (the asset name: path under the asset root)
// A reference to an object or component is its path from a root object of the same file:
// "Player/Model". A component reference names the object; its first component of the wanted type is
// taken.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"

namespace engine {

// A template: an object tree held by the asset database, copied with Instantiate.
class Template final : public Asset {
public:
    std::unique_ptr<Scene> Storage = Scene::MakeTemplateStorage("template");
    SceneObject* Root = nullptr;
};

// Builds the objects of `array` (a JSON array of objects) as roots of `scene`, or under `parent`.
// Problems go to context.Errors; the objects that could be built are returned (activation is left to
// the caller: scenes activate after loading, templates never).
std::vector<SceneObject*> LoadObjectTree(const nlohmann::json& array, Scene& scene, ReflectContext& context,
                                         const std::string& pointer);

// Builds one object (with its children) from `object` as a root of `scene`: a template file holds one.
// Returns nullptr when `object` is not an object; other problems go to context.Errors.
SceneObject* LoadObject(const nlohmann::json& object, Scene& scene, ReflectContext& context,
                        const std::string& pointer);

// JSON of an object tree with every component's fields (debug dumps).
nlohmann::json SaveObjectTree(const SceneObject& root);

// Deep copy of `original` into the active scene (or the parent's scene) with references inside the
// tree remapped to the copy. Position and rotation are world values. Asset references are shared.
SceneObject& Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent = nullptr);
SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
// The same into a given scene as a root (`parent` null) or under `parent`, which must be in `scene`.
SceneObject& InstantiateInto(const SceneObject& original, Scene& scene, Transform* parent = nullptr);
inline SceneObject& Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent = nullptr) {
    return Instantiate(*t.Root, position, rotation, parent);
}

// Copies a tree holding `component` and returns the copy's matching component.
Component* InstantiateComponent(const Component& component, const glm::vec3* position, const glm::quat* rotation,
                                Transform* parent);
template <class T>
T* Instantiate(const T* component, const glm::vec3& position, const glm::quat& rotation,
               Transform* parent = nullptr) requires std::is_base_of_v<Component, T> {
    return static_cast<T*>(InstantiateComponent(*component, &position, &rotation, parent));
}

}  // namespace engine
