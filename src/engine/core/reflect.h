#pragma once
// Field reflection: each class lists its designer-set fields once, in declaration order,
//
//     void Destroyable::Reflect(Reflector& r) { CylinderObject::Reflect(r); r("Health", Health); }
//
// and the same list drives loading from JSON, saving (debug dumps), template copies with reference
// remapping, and validation. Values missing from a file keep their defaults; a key the type does not
// know is an error, so a typo in an asset never passes silently.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Reflector;
class Template;

// An enum reflects as a name when EnumNames<E> lists the names in value order, else as its integer.
template <class E>
struct EnumNames {
    static std::span<const char* const> Get() { return {}; }
};

// Designer assets (configuration, colour schemes, templates...) are shared objects loaded once and
// referred to by name. A field `T* Field` with T derived from Asset holds a reference to one.
class Asset {
public:
    virtual ~Asset() = default;
    virtual void Reflect(Reflector&) {}
    // Called once after the fields were loaded from the asset's file: the place for the index rules
    // the game relies on (non-empty lists, matching lengths), reported with r.Error(pointer, message)
    // so a bad file is refused at load instead of failing later in a frame.
    virtual void AfterLoad(Reflector&) {}
    std::string AssetName;
};

// Turns references into JSON and back; scenes, templates and copies each supply their own.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual nlohmann::json Save(const Object* target) = 0;
    // Returns the object the value names that `accepts` takes (for a component reference, the resolver
    // may look among the components of the named object), or nullptr and fills `error`.
    using Accepts = bool (*)(Object*);
    virtual Object* Load(const nlohmann::json& value, Accepts accepts, std::string& error) = 0;
};

class AssetResolver {
public:
    virtual ~AssetResolver() = default;
    // The asset called `name`; `type` is what the field holds (the caller checks the type itself).
    virtual Asset* Find(const std::type_info& type, const std::string& name, std::string& error) = 0;
    // A template whose object tree is already built, for instancing it inside another tree. The
    // database builds templates on demand here, which is where a cycle between templates shows.
    virtual Template* FindTemplateTree(const std::string& name, std::string& error);
    // Whether `name` is a scene that can be loaded, for fields that name scenes. A resolver that
    // holds no scenes answers false, with a reason in `error`.
    virtual bool FindScene(const std::string& name, std::string& error);
    // How an asset reference is written; a copy writes something only it can read back, so that
    // assets made in code (without a name) survive a copy too.
    virtual std::string SaveName(const Asset& asset) { return asset.AssetName; }
};

struct ReflectContext {
    RefResolver* Refs = nullptr;
    AssetResolver* Assets = nullptr;
    std::vector<std::string>* Errors = nullptr;  // "file: /json/pointer: message"
    std::string File;
};

template <class T>
concept Reflectable = requires(T& t, Reflector& r) {
    t.Reflect(r);
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

class Reflector {
public:
    enum class Mode { Load, Save };

    Reflector(Mode mode, nlohmann::json& node, ReflectContext& context, std::string pointer = "")
        : _mode(mode), _node(node), _context(context), _pointer(std::move(pointer)) {
        if (_mode == Mode::Save && !_node.is_object()) _node = nlohmann::json::object();
    }

    Mode GetMode() const { return _mode; }
    bool IsLoading() const { return _mode == Mode::Load; }
    const std::string& Pointer() const { return _pointer; }
    ReflectContext& Context() { return _context; }

    template <class T>
    void operator()(const char* name, T& value) {
        _visited.push_back(name);
        if (_mode == Mode::Save) {
            SaveValue(_node[name], value);
        } else if (_node.is_object()) {
            auto it = _node.find(name);
            if (it != _node.end()) LoadValue(*it, value, _pointer + "/" + name);
        }
    }

    // After a load: every key of the node that no field claimed is reported as unknown.
    void CheckUnknownKeys(std::initializer_list<const char*> alsoAllowed = {});

    void Error(const std::string& pointer, const std::string& message);

    // Whole-value helpers, used for nested structs, arrays and by the asset loader.
    template <class T>
    void LoadValue(const nlohmann::json& j, T& value, const std::string& pointer);
    template <class T>
    void SaveValue(nlohmann::json& j, const T& value);

private:
    Mode _mode;
    nlohmann::json& _node;
    ReflectContext& _context;
    std::string _pointer;
    std::vector<const char*> _visited;
};

namespace reflect_detail {
bool ParseColor(const nlohmann::json& j, glm::vec4& out);
const char* JsonTypeName(const nlohmann::json& j);
// A key as one JSON pointer token ("~" and "/" escaped), so pointers into maps stay exact.
std::string PointerToken(const std::string& key);
}  // namespace reflect_detail

template <class T>
void Reflector::LoadValue(const nlohmann::json& j, T& value, const std::string& pointer) {
    auto wrong = [&](const char* expected) {
        Error(pointer, std::string("expected ") + expected + ", found " + reflect_detail::JsonTypeName(j));
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return wrong("a boolean");
        value = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        auto names = EnumNames<T>::Get();
        if (j.is_string()) {
            for (size_t i = 0; i < names.size(); ++i)
                if (j.get<std::string>() == names[i]) {
                    value = static_cast<T>(i);
                    return;
                }
            Error(pointer, "unknown value \"" + j.get<std::string>() + "\"");
        } else if (j.is_number_integer()) {
            // A named enum only takes values it has names for; an unnamed one takes any in its range.
            using U = std::underlying_type_t<T>;
            if (j.is_number_unsigned() &&
                j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return Error(pointer, "enum value out of range");
            const long long v = j.get<long long>();
            bool inRange = false;
            if (!names.empty())
                inRange = v >= 0 && static_cast<unsigned long long>(v) < names.size();
            else if constexpr (std::is_signed_v<U>)
                inRange = v >= static_cast<long long>(std::numeric_limits<U>::min()) &&
                          v <= static_cast<long long>(std::numeric_limits<U>::max());
            else
                inRange = v >= 0 && static_cast<unsigned long long>(v) <=
                                        static_cast<unsigned long long>(std::numeric_limits<U>::max());
            if (!inRange) return Error(pointer, "enum value " + std::to_string(v) + " out of range");
            value = static_cast<T>(v);
        } else {
            wrong("a name or an integer");
        }
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) return wrong("an integer");
        if constexpr (std::is_signed_v<T>) {
            if (j.is_number_unsigned() &&
                j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                return Error(pointer, "integer out of range");
            long long v = j.get<long long>();
            if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                v > static_cast<long long>(std::numeric_limits<T>::max()))
                return Error(pointer, "integer out of range");
            value = static_cast<T>(v);
            return;
        } else {
            if (!j.is_number_unsigned() ||
                j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
                return Error(pointer, "integer out of range");
            value = static_cast<T>(j.get<unsigned long long>());
            return;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return wrong("a number");
        // A double past the float range would turn into infinity (and is undefined behaviour to convert).
        const double d = j.get<double>();
        if (d > static_cast<double>(std::numeric_limits<T>::max()) ||
            d < -static_cast<double>(std::numeric_limits<T>::max()))
            return Error(pointer, "number out of range");
        value = static_cast<T>(d);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return wrong("a string");
        value = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3>) {
        constexpr int n = T::length();
        if (!j.is_array() || j.size() != n) return wrong(n == 2 ? "[x, y]" : "[x, y, z]");
        for (int i = 0; i < n; ++i) {
            if (!j[i].is_number()) return wrong("numbers");
            value[i] = j[i].get<float>();
        }
    } else if constexpr (std::is_same_v<T, glm::vec4>) {
        // Colours: "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1.
        if (!reflect_detail::ParseColor(j, value)) wrong("a colour \"#rrggbb\" or [r, g, b, a]");
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        // Rotations: [x, y, z] Euler angles in degrees, or a quaternion [x, y, z, w].
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return wrong("[x, y, z] degrees or [x, y, z, w]");
        for (auto& e : j)
            if (!e.is_number()) return wrong("numbers");
        if (j.size() == 3)
            value = glm::quat(glm::radians(glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>())));
        else
            value = glm::quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    } else if constexpr (std::is_base_of_v<RefBase, T>) {
        if (j.is_null()) {
            value = nullptr;
            return;
        }
        if (!_context.Refs) return Error(pointer, "references are not allowed here");
        std::string error;
        Object* o = _context.Refs->Load(
            j, [](Object* x) { return dynamic_cast<typename T::Target*>(x) != nullptr; }, error);
        if (!o) return Error(pointer, error.empty() ? "reference names nothing" : error);
        value = dynamic_cast<typename T::Target*>(o);
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        using A = std::remove_cv_t<std::remove_pointer_t<T>>;
        if (j.is_null()) {
            value = nullptr;
            return;
        }
        if (!j.is_string()) return wrong("an asset name");
        if (!_context.Assets) return Error(pointer, "asset references are not allowed here");
        std::string error;
        Asset* a = _context.Assets->Find(typeid(A), j.get<std::string>(), error);
        if (!a) return Error(pointer, error.empty() ? "no asset \"" + j.get<std::string>() + "\"" : error);
        auto* typed = dynamic_cast<A*>(a);
        if (!typed) return Error(pointer, "asset \"" + j.get<std::string>() + "\" has the wrong type");
        value = typed;
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return wrong("an array");
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) LoadValue(j[i], value[i], pointer + "/" + std::to_string(i));
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) return wrong("an object");
        value.clear();
        for (auto it = j.begin(); it != j.end(); ++it)
            LoadValue(it.value(), value[it.key()], pointer + "/" + reflect_detail::PointerToken(it.key()));
    } else if constexpr (Reflectable<T>) {
        if (!j.is_object()) return wrong("an object");
        Reflector nested(Mode::Load, const_cast<nlohmann::json&>(j), _context, pointer);
        value.Reflect(nested);
        nested.CheckUnknownKeys();
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be reflected");
    }
}

template <class T>
void Reflector::SaveValue(nlohmann::json& j, const T& value) {
    if constexpr (std::is_enum_v<T>) {
        auto names = EnumNames<T>::Get();
        auto i = static_cast<long long>(value);
        if (i >= 0 && static_cast<size_t>(i) < names.size())
            j = names[i];
        else
            j = i;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        j = value;
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4>) {
        j = nlohmann::json::array();
        for (int i = 0; i < T::length(); ++i) j.push_back(value[i]);
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        j = nlohmann::json::array({value.x, value.y, value.z, value.w});
    } else if constexpr (std::is_base_of_v<RefBase, T>) {
        Object* o = value.GetObject();
        j = o && _context.Refs ? _context.Refs->Save(o) : nlohmann::json();
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Asset, std::remove_cv_t<std::remove_pointer_t<T>>>) {
        if (!value)
            j = nullptr;
        else
            j = _context.Assets ? _context.Assets->SaveName(*value) : value->AssetName;
    } else if constexpr (IsStringMap<T>::value) {
        j = nlohmann::json::object();
        for (const auto& [key, e] : value) SaveValue(j[key], e);
    } else if constexpr (IsVector<T>::value) {
        j = nlohmann::json::array();
        for (const auto& e : value) {
            nlohmann::json item;
            SaveValue(item, e);
            j.push_back(std::move(item));
        }
    } else if constexpr (Reflectable<T>) {
        j = nlohmann::json::object();
        Reflector nested(Mode::Save, j, _context, _pointer);
        const_cast<T&>(value).Reflect(nested);
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be reflected");
    }
}

}  // namespace engine
