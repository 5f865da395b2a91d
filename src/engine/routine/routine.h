#pragma once
// Routines: C++20 coroutines that wait across frames. A routine runs synchronously until its first
// co_await, then resumes in step 4 of the frame in which its wait ends, in start order:
//
//     Routine WinScreen::ShowNoThanks() {
//         NoThanksButton->SetActive(false);
//         co_await Seconds{3};
//         NoThanksButton->SetActive(true);
//     }
//
// A routine is started on a behaviour (Behaviour::StartRoutine) and goes with it: deactivating or
// destroying the behaviour's object stops its routines.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Behaviour;

struct NextFrame {};
struct Seconds {
    double Value;
};  // game time (scaled)
struct RealSeconds {
    double Value;
};  // real time, ignores Time::Scale

// Identifies a started routine; it can be stopped or awaited. Zero means none.
struct RoutineHandle {
    uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
};

class Routine {
public:
    enum class WaitKind { None, Frame, GameTime, RealTime, Other };
    // Suspends unless what is awaited has already ended, so awaiting a finished routine costs no frame.
    struct MaybeSuspend {
        bool Ready = false;
        bool await_ready() const noexcept { return Ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };
    struct promise_type {
        WaitKind Wait = WaitKind::None;
        double Until = 0;
        long SuspendFrame = 0;
        uint64_t Awaited = 0;
        std::exception_ptr Failure;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Failure = std::current_exception(); }

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(Seconds s);
        std::suspend_always await_transform(RealSeconds s);
        // Goes on in the same step in which the awaited routine ends.
        MaybeSuspend await_transform(RoutineHandle h);
        // Awaiting a routine object starts it on the same behaviour and waits for its end. It is part
        // of the awaiting routine: stopping that one stops it too.
        MaybeSuspend await_transform(Routine&& nested);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = o._h;
            o._h = nullptr;
        }
        return *this;
    }
    ~Routine() {
        if (_h) _h.destroy();
    }
    Handle Release() {
        auto h = _h;
        _h = nullptr;
        return h;
    }

private:
    Handle _h = nullptr;
};

// The scheduler the runtime steps once a frame. There is one per process.
class RoutineScheduler {
public:
    static RoutineScheduler& Instance();

    RoutineHandle Start(Behaviour* owner, Routine routine, std::string name);
    void Stop(RoutineHandle handle);
    void Stop(const Behaviour* owner, const std::string& name);
    void StopAll(const Behaviour* owner);
    bool IsRunning(RoutineHandle handle) const;
    // The routine being resumed (zero outside routines).
    RoutineHandle Current() const { return {_current ? _current->Id : 0}; }
    size_t Count() const;

    // Step 4 of the frame: resume every routine whose wait has ended.
    void Resume();
    void Clear();

private:
    struct Entry {
        Routine::Handle Coroutine;
        Ref<Behaviour> Owner;
        bool HasOwner = false;
        std::string Name;
        uint64_t Id = 0;
        bool Stopped = false;
        bool Running = false;
        uint64_t Parent = 0;  // the routine that awaits this one as a nested routine
    };
    RoutineHandle Start(Behaviour* owner, Routine routine, std::string name, uint64_t parent);
    void Advance(Entry& e);
    // Stops `e` and the nested routines it is waiting on.
    void MarkStopped(Entry& e);
    // Resumes whatever awaits `finished`, at once.
    void ResumeAwaiters(uint64_t finished);
    bool Ready(const Entry& e) const;
    void Compact();
    Entry* Find(uint64_t id);
    const Entry* Find(uint64_t id) const;

    std::vector<std::unique_ptr<Entry>> _entries;  // start order; stable addresses while resuming
    uint64_t _nextId = 1;
    // The routine being resumed, so an awaited nested routine knows its owner.
    Entry* _current = nullptr;
    Behaviour* _currentOwner = nullptr;
    int _depth = 0;
    friend struct Routine::promise_type;
};

}  // namespace engine
