#pragma once
// Every scene object and component is an Object with a slot in one handle table. A Ref<T> holds the
// slot and its generation, so it tests false as soon as its target has been destroyed: that is the
// engine's test for a destroyed object. Raw pointers are only for the length of one call.
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t HandleSlot() const { return _slot; }
    uint32_t HandleGeneration() const { return _generation; }
    // True once Destroy has been asked for, while the object still exists until the end of the frame.
    bool IsDestroyRequested() const { return _destroyRequested; }

    // The object for a slot and generation, or nullptr when it has gone.
    static Object* Resolve(uint32_t slot, uint32_t generation);

private:
    friend class Runtime;
    friend class SceneObject;
    uint32_t _slot = 0;
    uint32_t _generation = 0;
    bool _destroyRequested = false;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) {
        if (o) {
            _slot = o->HandleSlot();
            _generation = o->HandleGeneration();
        }
    }
    Object* GetObject() const { return _generation ? Object::Resolve(_slot, _generation) : nullptr; }
    bool IsSet() const { return _generation != 0; }
    void Reset() {
        _slot = 0;
        _generation = 0;
    }
    friend bool operator==(const RefBase& a, const RefBase& b) {
        return a._slot == b._slot && a._generation == b._generation;
    }

private:
    uint32_t _slot = 0;
    uint32_t _generation = 0;  // 0 means "never set"; live handles start at 1
};

template <class T>
class Ref : public RefBase {
public:
    using Target = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : RefBase(other.Get()) {}

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
};

}  // namespace engine
