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
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(it->second.Handle.GetObject());
        } else {
            return static_cast<T*>(it->second.Pointer);
        }
    }
    // Setting nullptr removes the entry.
    template <class T>
    static void Set(T* instance) {
        if (!instance) { Table().erase(typeid(T)); return; }
        Entry e;
        e.Pointer = instance;
        if constexpr (std::is_base_of_v<Object, T>) e.Handle = RefBase(instance);
        Table()[typeid(T)] = e;
    }
    template <class T>
    static bool Has() { return Get<T>() != nullptr; }
    static void Clear() { Table().clear(); }

private:
    struct Entry {
        void* Pointer = nullptr;
        RefBase Handle;
    };
    static std::unordered_map<std::type_index, Entry>& Table() {
        static std::unordered_map<std::type_index, Entry> table;
        return table;
    }
};

}  // namespace engine
