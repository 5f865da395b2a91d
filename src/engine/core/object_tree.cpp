/*
 * Builds object trees from JSON, writes them back to JSON and copies live trees. Loading and
 * copying both work in two passes with activation suspended: the objects and their components are
 * made first, then each component's fields are read through Reflect. References go through a
 * resolver that suits the job: paths for files, positions in a list for copies. A "template" entry
 * in a file takes the copying route in the middle of a load, so that copy is complete before the
 * load's own second pass starts.
 */
#include "engine/core/object_tree.h"

#include <cstdlib>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/type_registry.h"

namespace engine {
namespace {

// Climbs from the object to its root and puts each parent's name in front: Handle under Door under
// House gives "House/Door/Handle".
std::string PathOf(const SceneObject& o) {
    std::string path = o.Name;
    for (const Transform* t = o.GetTransform().Parent(); t; t = t->Parent())
        path = t->GetSceneObject().Name + "/" + path;
    return path;
}

// References in files are paths from a root object of the same scene.
class PathResolver final : public RefResolver {
public:
    explicit PathResolver(Scene& scene) : _scene(scene) {}
    // An object and its components all save as the object's path; which of them was meant is
    // settled in Load by the type the field accepts. Anything else saves as null.
    nlohmann::json Save(const Object* target) override {
        if (auto* o = dynamic_cast<const SceneObject*>(target)) return PathOf(*o);
        if (auto* c = dynamic_cast<const Component*>(target)) return PathOf(c->GetSceneObject());
        return nullptr;
    }
    Object* Load(const nlohmann::json& value, Accepts accepts, std::string& error) override {
        if (!value.is_string()) {
            error = "expected an object path";
            return nullptr;
        }
        SceneObject* o = _scene.Find(value.get<std::string>());
        if (!o) {
            error = "no object \"" + value.get<std::string>() + "\"";
            return nullptr;
        }
        // The object itself is tried first, then its components in order, and the first accepted
        // one wins. A field that wants a component of a type the object has twice therefore gets
        // the earlier one.
        if (accepts(o)) return o;
        for (auto& c : o->Components())
            if (accepts(c.get())) return c.get();
        error = "object \"" + value.get<std::string>() + "\" has no component of the wanted type";
        return nullptr;
    }

private:
    Scene& _scene;
};

// A component that exists but whose fields wait for the second pass. Json points into the caller's
// document, which must stay alive and unmoved until then; Pointer says where errors in it are
// reported.
struct Pending {
    Component* Target;
    const nlohmann::json* Json;
    std::string Pointer;
};

// The locals start from the object's present values, so for the copy of a template they hold the
// template's settings and not those of a fresh object.
void ReadTransform(Reflector& r, SceneObject& o) {
    Transform& t = o.GetTransform();
    glm::vec3 p = t.LocalPosition(), s = t.LocalScale();
    glm::quat q = t.LocalRotation();
    bool active = o.ActiveSelf();
    r("name", o.Name);
    r("layer", o.Layer);
    r("tag", o.Tag);
    r("active", active);
    r("position", p);
    r("rotation", q);
    r("scale", s);
    // An error does not stop the load: a layer of 32 is reported and the object goes on with layer
    // 0.
    if (o.Layer < 0 || o.Layer > 31) {
        r.Error(r.Pointer() + "/layer", "layer must be 0..31");
        o.Layer = 0;
    }
    t.SetLocalPositionAndRotation(p, q);
    t.SetLocalScale(s);
    o.SetActive(active);
}

// Makes one object and, by recursion, its children, and queues the components in pending without
// reading their fields. Its ptr is the place in the file, such as "/0/children/2". Only the top
// level passes roots; children get null there, so they are not listed as roots.
void BuildObject(const nlohmann::json& j, Scene& scene, Transform* parent, ReflectContext& ctx, const std::string& ptr,
                 std::vector<SceneObject*>* roots, std::vector<Pending>& pending) {
    Reflector r(Reflector::Mode::Load, const_cast<nlohmann::json&>(j), ctx, ptr);
    if (!j.is_object()) {
        r.Error(ptr, "expected an object");
        return;
    }
    // An entry with "template" becomes a copy of that tree, with its own name, layer, transform
    // and so on read over it. "components" and "children" are not exempted from the check in this
    // branch, so they count as unknown keys here. If the template can't be found, no object is
    // made.
    if (auto it = j.find("template"); it != j.end()) {
        // Claim the key for the unknown-field check; the lookup itself must find a built tree.
        std::string name;
        r("template", name);
        if (!it->is_string()) return;  // reported by the line above
        if (!ctx.Assets) return r.Error(ptr + "/template", "templates are not available here");
        std::string error;
        Template* t = ctx.Assets->FindTemplateTree(name, error);
        if (!t || !t->Root) return r.Error(ptr + "/template", error.empty() ? "no template \"" + name + "\"" : error);
        // Into the scene being built, which is not always the active one (templates, validation).
        SceneObject& copy = InstantiateInto(*t->Root, scene, parent);
        ReadTransform(r, copy);
        r.CheckUnknownKeys();
        if (roots) roots->push_back(&copy);
        return;
    }
    SceneObject& o = scene.CreateObject("Object", parent);
    ReadTransform(r, o);
    // These two keys are read by hand below, so the check has to be told of them.
    r.CheckUnknownKeys({"components", "children"});
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) {
            r.Error(ptr + "/components", "expected an array");
        } else {
            for (size_t i = 0; i < it->size(); ++i) {
                const auto& cj = (*it)[i];
                std::string cptr = ptr + "/components/" + std::to_string(i);
                // A faulty entry is reported and skipped, and the rest still load. The index
                // counts skipped entries too, so the third is "/components/2" whatever became of
                // the second.
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    r.Error(cptr, "a component needs a \"type\" name");
                    continue;
                }
                const std::string type = cj["type"].get<std::string>();
                // The object already has its transform, filled by ReadTransform; SaveObjectTree
                // leaves it out of the list for the same reason.
                if (type == "Transform") {
                    r.Error(cptr + "/type", "the transform is set by the object's position, rotation and scale");
                    continue;
                }
                auto c = TypeRegistry::CreateComponent(type);
                if (!c) {
                    r.Error(cptr + "/type", "unknown component type \"" + type + "\"");
                    continue;
                }
                pending.push_back({&o.AddComponent(std::move(c)), &cj, cptr});
            }
        }
    }
    // Children come after the object's own components, so pending runs from parent to child and
    // the second pass reads fields in that order.
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array())
            r.Error(ptr + "/children", "expected an array");
        else
            for (size_t i = 0; i < it->size(); ++i)
                BuildObject((*it)[i], scene, &o.GetTransform(), ctx, ptr + "/children/" + std::to_string(i), nullptr,
                            pending);
    }
    if (roots) roots->push_back(&o);
}

}  // namespace

namespace {
// Two passes: every object exists before any field is read, so references may point forward.
template <class BuildAll>
void BuildThenReflect(Scene& scene, ReflectContext& context, BuildAll buildAll) {
    // Gives errors a place to go when the caller wants none. It is a local, so the context must
    // let go of it before returning.
    std::vector<std::string> scratch;
    if (!context.Errors) context.Errors = &scratch;
    scene.SuspendActivation();
    std::vector<Pending> pending;
    buildAll(pending);
    PathResolver paths(scene);
    // The path resolver lives only as long as this call, so the caller's resolver is put back
    // afterwards.
    RefResolver* outer = context.Refs;
    context.Refs = &paths;
    for (auto& p : pending) {
        Reflector r(Reflector::Mode::Load, const_cast<nlohmann::json&>(*p.Json), context, p.Pointer);
        p.Target->Reflect(r);
        r.CheckUnknownKeys({"type"});
        // Runs right after the component's own fields are read. Components later in the list exist
        // by now, but their fields are still unread.
        p.Target->AfterLoad(r);
    }
    context.Refs = outer;
    scene.ResumeActivation();
    if (context.Errors == &scratch) context.Errors = nullptr;
}
}  // namespace

// Returns the roots in file order. An entry that made no object leaves no gap, so the result can
// be shorter than the array and its indices need not match.
std::vector<SceneObject*> LoadObjectTree(const nlohmann::json& array, Scene& scene, ReflectContext& context,
                                         const std::string& pointer) {
    std::vector<SceneObject*> roots;
    if (!array.is_array()) {
        if (context.Errors)
            context.Errors->push_back(context.File + ": " + (pointer.empty() ? "/" : pointer) +
                                      ": expected an array of objects");
        return roots;
    }
    BuildThenReflect(scene, context, [&](std::vector<Pending>& pending) {
        for (size_t i = 0; i < array.size(); ++i)
            BuildObject(array[i], scene, nullptr, context, pointer + "/" + std::to_string(i), &roots, pending);
    });
    return roots;
}

// Null only when no object could be made, as for a value that is no object or a template not
// found. Errors in components still give an object.
SceneObject* LoadObject(const nlohmann::json& object, Scene& scene, ReflectContext& context,
                        const std::string& pointer) {
    std::vector<SceneObject*> roots;
    BuildThenReflect(scene, context, [&](std::vector<Pending>& pending) {
        BuildObject(object, scene, nullptr, context, pointer, &roots, pending);
    });
    return roots.empty() ? nullptr : roots.front();
}

// Keeps the reason Find gave, and adds a general one only when there is none or the asset found is
// not a Template.
Template* AssetResolver::FindTemplateTree(const std::string& name, std::string& error) {
    auto* t = dynamic_cast<Template*>(Find(typeid(Template), name, error));
    if (!t && error.empty()) error = "no template \"" + name + "\"";
    return t;
}

// The answer of a resolver that has no scenes: it fails with a reason.
bool AssetResolver::FindScene(const std::string& name, std::string& error) {
    error = "no scenes to find \"" + name + "\" in";
    return false;
}

// Writes the layout LoadObject reads, children by recursion. The object must be in a scene.
// References are written as paths from the scene's root objects, not from the object being saved.
// The values are copied into locals because the Reflector takes them by mutable reference and the
// object is const.
nlohmann::json SaveObjectTree(const SceneObject& root) {
    Scene* scene = root.GetScene();
    PathResolver paths(*scene);
    ReflectContext ctx;
    ctx.Refs = &paths;
    nlohmann::json j = nlohmann::json::object();
    const Transform& t = root.GetTransform();
    Reflector r(Reflector::Mode::Save, j, ctx);
    std::string name = root.Name;
    int layer = root.Layer;
    bool active = root.ActiveSelf();
    glm::vec3 p = t.LocalPosition(), s = t.LocalScale();
    glm::quat q = t.LocalRotation();
    r("name", name);
    r("layer", layer);
    r("active", active);
    r("position", p);
    r("rotation", q);
    r("scale", s);
    auto& comps = j["components"] = nlohmann::json::array();
    for (auto& c : root.Components()) {
        if (dynamic_cast<Transform*>(c.get())) continue;
        nlohmann::json cj = nlohmann::json::object();
        Reflector cr(Reflector::Mode::Save, cj, ctx);
        c->Reflect(cr);
        // Set after Reflect, so the registered type name stands even if a field used the same key.
        cj["type"] = c->TypeName();
        comps.push_back(std::move(cj));
    }
    if (t.ChildCount()) {
        auto& children = j["children"] = nlohmann::json::array();
        for (Transform* c : t.Children()) children.push_back(SaveObjectTree(c->GetSceneObject()));
    }
    return j;
}

namespace {

// During a copy, references into the original tree become references into the copy; references to
// anything outside stay as they are.
class CloneResolver final : public RefResolver {
public:
    std::unordered_map<const Object*, Object*> Map;
    // The copies in the order they were made, and for each original its position there: the root
    // object is 0, its transform 1, its first other component 2.
    std::vector<Object*> Copies;
    std::unordered_map<const Object*, size_t> Index;
    // A target inside the copied tree is saved as its position, such as {"copy": 2}; one outside
    // as its slot and generation.
    nlohmann::json Save(const Object* target) override {
        if (auto it = Index.find(target); it != Index.end()) return {{"copy", it->second}};
        return {{"slot", target->HandleSlot()}, {"generation", target->HandleGeneration()}};
    }
    // An outside target is looked up by generation as well, so if it has gone the reference fails
    // and does not land on a newer object in the same slot.
    Object* Load(const nlohmann::json& v, Accepts accepts, std::string& error) override {
        Object* o = nullptr;
        if (v.contains("copy"))
            o = Copies[v["copy"].get<size_t>()];
        else
            o = Object::Resolve(v["slot"].get<uint32_t>(), v["generation"].get<uint32_t>());
        if (o && !accepts(o)) o = nullptr;
        if (!o) error = "reference could not be copied";
        return o;
    }
};

// Asset references in a copy point at the very same assets, named or made in code.
class CloneAssets final : public AssetResolver {
public:
    // An asset's "name" during a copy is its position in this list: the third one saved is "2".
    // Assets without a name of their own can be copied this way. The list has to serve both the
    // saving and the loading of a component.
    std::vector<Asset*> Seen;
    std::string SaveName(const Asset& asset) override {
        Seen.push_back(const_cast<Asset*>(&asset));
        return std::to_string(Seen.size() - 1);
    }
    Asset* Find(const std::type_info&, const std::string& name, std::string& error) override {
        size_t i = std::strtoull(name.c_str(), nullptr, 10);
        if (i < Seen.size()) return Seen[i];
        error = "asset reference could not be copied";
        return nullptr;
    }
};

// The first pass of a copy: makes the objects, transforms and empty components, parent before
// children, and enters each in refs. The pairs of original and copy go into comps for the second
// pass.
SceneObject& CopyStructure(const SceneObject& src, Scene& scene, Transform* parent, CloneResolver& refs,
                           std::vector<std::pair<const Component*, Component*>>& comps) {
    SceneObject& dst = scene.CreateObject(src.Name, parent);
    dst.Layer = src.Layer;
    dst.Tag = src.Tag;
    dst.SetActive(src.ActiveSelf());
    const Transform& st = src.GetTransform();
    Transform& dt = dst.GetTransform();
    dt.SetLocalPositionAndRotation(st.LocalPosition(), st.LocalRotation());
    dt.SetLocalScale(st.LocalScale());
    refs.Index[&src] = refs.Copies.size();
    refs.Copies.push_back(&dst);
    // The transform is entered here because references may point at it, and the loop below passes
    // over it.
    refs.Index[&st] = refs.Copies.size();
    refs.Copies.push_back(&dt);
    for (auto& c : src.Components()) {
        if (c.get() == &st) continue;
        auto copy = TypeRegistry::CreateComponent(c->TypeName());
        // A component left out is not in Index either, so a reference to it from inside the tree
        // is saved as an outside one and still leads to the original.
        if (!copy) {
            Log::Error("copy of \"{}\": component type \"{}\" is not registered and is left out", src.Name,
                       c->TypeName());
            continue;
        }
        Component& added = dst.AddComponent(std::move(copy));
        refs.Index[c.get()] = refs.Copies.size();
        refs.Copies.push_back(&added);
        comps.emplace_back(c.get(), &added);
    }
    for (Transform* child : st.Children()) CopyStructure(child->GetSceneObject(), scene, &dt, refs, comps);
    return dst;
}

}  // namespace

// Copies the structure, then the fields, then activates. The caller owns refs and can use it
// afterwards to find the copy of any original.
static SceneObject& CloneTree(const SceneObject& original, const glm::vec3* position, const glm::quat* rotation,
                              Scene& scene, Transform* parent, CloneResolver& refs) {
    scene.SuspendActivation();
    std::vector<std::pair<const Component*, Component*>> comps;
    SceneObject& root = CopyStructure(original, scene, parent, refs, comps);
    // Takes effect only when both are given; otherwise the root keeps the local position and
    // rotation copied from the original.
    if (position && rotation) root.GetTransform().SetPositionAndRotation(*position, *rotation);
    ReflectContext ctx;
    ctx.Refs = &refs;
    CloneAssets assets;
    ctx.Assets = &assets;
    std::vector<std::string> errors;
    ctx.Errors = &errors;
    ctx.File = "copy of " + original.Name;
    // Each component is saved to JSON and loaded into its copy at once. Only what Reflect names is
    // carried over; other members stay as CreateComponent left them. AfterLoad is not called here.
    for (auto& [from, to] : comps) {
        nlohmann::json j = nlohmann::json::object();
        Reflector save(Reflector::Mode::Save, j, ctx);
        const_cast<Component*>(from)->Reflect(save);
        Reflector load(Reflector::Mode::Load, j, ctx);
        to->Reflect(load);
    }
    // Errors are only logged: the caller gets its copy even if some references could not be
    // carried over.
    for (auto& e : errors) Log::Error("{}", e);
    scene.ResumeActivation();
    scene.ActivateTree(root);
    return root;
}

// A parent decides the scene, as a child has to be in the same one; the active scene serves only
// when there is no parent.
static Scene& SceneFor(Transform* parent) {
    return parent ? *parent->GetSceneObject().GetScene() : Runtime::Get().ActiveScene();
}

SceneObject& Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                         Transform* parent) {
    CloneResolver refs;
    return CloneTree(original, &position, &rotation, SceneFor(parent), parent, refs);
}

// Keeps the local values: an original at local (1, 0, 0) ends up at (1, 0, 0) from the new parent.
SceneObject& Instantiate(const SceneObject& original, Transform* parent) {
    CloneResolver refs;
    return CloneTree(original, nullptr, nullptr, SceneFor(parent), parent, refs);
}

// The scene given counts only without a parent.
SceneObject& InstantiateInto(const SceneObject& original, Scene& scene, Transform* parent) {
    CloneResolver refs;
    return CloneTree(original, nullptr, nullptr, parent ? SceneFor(parent) : scene, parent, refs);
}

// Finds the wanted copy through the index CloneTree filled. Null when the component's type is not
// registered, though the rest of the tree has been copied by then.
Component* InstantiateComponent(const Component& component, const glm::vec3* position, const glm::quat* rotation,
                                Transform* parent) {
    // The component's object is copied with its children, as a copy of that object would be.
    const SceneObject& root = component.GetSceneObject();
    CloneResolver refs;
    CloneTree(root, position, rotation, SceneFor(parent), parent, refs);
    auto it = refs.Index.find(&component);
    return it == refs.Index.end() ? nullptr : static_cast<Component*>(refs.Copies[it->second]);
}

}  // namespace engine
