#pragma once
// The process-wide service registry: at most one instance per type. An entry that is a scene object
// or component and has been destroyed reads as missing, so stale services never leak across loads.
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "engine/core/object.h"

namespace engine {

class Services {
public:
    template <class T>
    static T* Get() {
        auto it = Table().find(typeid(T));
        if (it == Table().end()) return nullptr;
        const Entry& e = it->second;
        if (e.IsObject && !e.Handle.GetObject()) return nullptr;
        return static_cast<T*>(e.Pointer);
    }
    // Setting nullptr removes the entry.
    template <class T>
    static void Set(T* instance) {
        if (!instance) {
            Table().erase(typeid(T));
            return;
        }
        Entry e;
        e.Pointer = instance;
        // An instance registered under an interface may still be a scene object or component.
        const Object* object = nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
            object = instance;
        else if constexpr (std::is_polymorphic_v<T>)
            object = dynamic_cast<const Object*>(instance);
        if (object) {
            e.Handle = RefBase(object);
            e.IsObject = true;
        }
        Table()[typeid(T)] = e;
    }
    template <class T>
    static bool Has() {
        return Get<T>() != nullptr;
    }
    static void Clear() { Table().clear(); }

private:
    struct Entry {
        void* Pointer = nullptr;  // as a T*, so interfaces at any offset come back right
        RefBase Handle;
        bool IsObject = false;
    };
    static std::unordered_map<std::type_index, Entry>& Table();
};

}  // namespace engine
