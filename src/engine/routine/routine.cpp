#include "engine/routine/routine.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace engine {

namespace {
long CurrentFrame() { return Time::FrameCount(); }
}  // namespace

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    Wait = WaitKind::Frame;
    SuspendFrame = CurrentFrame();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(Seconds s) {
    Wait = WaitKind::GameTime;
    Until = Time::GameTime() + s.Value;
    SuspendFrame = CurrentFrame();
    return {};
}

std::suspend_always Routine::promise_type::await_transform(RealSeconds s) {
    Wait = WaitKind::RealTime;
    Until = Time::RealSinceStartup() + s.Value;
    SuspendFrame = CurrentFrame();
    return {};
}

Routine::MaybeSuspend Routine::promise_type::await_transform(RoutineHandle h) {
    if (!RoutineScheduler::Instance().IsRunning(h)) {
        Wait = WaitKind::None;
        return {true};
    }
    Wait = WaitKind::Other;
    Awaited = h.Id;
    SuspendFrame = CurrentFrame();
    return {false};
}

Routine::MaybeSuspend Routine::promise_type::await_transform(Routine&& nested) {
    auto& s = RoutineScheduler::Instance();
    Behaviour* owner = s._currentOwner;
    const uint64_t parent = s._current ? s._current->Id : 0;
    // Named after its caller, so a log line about it says whose work it was.
    std::string name = s._current ? s._current->Name : std::string();
    // Linked before it first runs, so a stop from inside it already reaches the right routines.
    RoutineHandle started = s.Start(owner, std::move(nested), std::move(name), parent);
    return await_transform(started);
}

RoutineScheduler& RoutineScheduler::Instance() {
    // Never destroyed: behaviours that die at exit, after any static would, still unregister here.
    static auto* scheduler = new RoutineScheduler();
    return *scheduler;
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine, std::string name) {
    return Start(owner, std::move(routine), std::move(name), 0);
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine, std::string name, uint64_t parent) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto e = std::make_unique<Entry>();
    e->Coroutine = h;
    e->Owner = owner;
    e->HasOwner = owner != nullptr;
    e->Name = std::move(name);
    e->Id = _nextId++;
    e->Parent = parent;
    Entry* raw = e.get();
    _entries.push_back(std::move(e));
    // A routine runs at once up to its first wait.
    Advance(*raw);
    return {raw->Id};
}

void RoutineScheduler::Advance(Entry& e) {
    if (e.Stopped || e.Running || !e.Coroutine || e.Coroutine.done()) return;
    Entry* previous = _current;
    Behaviour* previousOwner = _currentOwner;
    _current = &e;
    _currentOwner = e.Owner.Get();
    e.Running = true;
    e.Coroutine.promise().Wait = Routine::WaitKind::None;
    e.Coroutine.resume();
    e.Running = false;
    _current = previous;
    _currentOwner = previousOwner;
    if (auto failure = e.Coroutine.promise().Failure) {
        e.Coroutine.promise().Failure = nullptr;
        e.Stopped = true;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& ex) {
            Log::Error("routine \"{}\" failed: {}", e.Name, ex.what());
        } catch (...) {
            Log::Error("routine \"{}\" failed", e.Name);
        }
        // A failure in a nested routine is a failure of the routines that called it, as an exception
        // would be in plain code: they do not go on as if it had done its work.
        for (uint64_t up = e.Parent; up;) {
            Entry* p = Find(up);
            if (!p || p->Stopped) break;
            Log::Error("routine \"{}\" stopped: a routine it awaited failed", p->Name);
            MarkStopped(*p);
            up = p->Parent;
        }
        return;
    }
    if (e.Coroutine.done()) {
        e.Stopped = true;
        ResumeAwaiters(e.Id);
    }
}

void RoutineScheduler::ResumeAwaiters(uint64_t finished) {
    // Index loop: a resumed awaiter may start routines and grow the list.
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& w = *_entries[i];
        if (w.Stopped || w.Running) continue;
        const auto& p = w.Coroutine.promise();
        if (p.Wait == Routine::WaitKind::Other && p.Awaited == finished) {
            if (w.HasOwner && !w.Owner) {
                w.Stopped = true;
                continue;
            }
            Advance(w);
        }
    }
}

void RoutineScheduler::MarkStopped(Entry& e) {
    e.Stopped = true;
    for (auto& other : _entries)
        if (other->Parent == e.Id && !other->Stopped) MarkStopped(*other);
}

bool RoutineScheduler::Ready(const Entry& e) const {
    const auto& p = e.Coroutine.promise();
    switch (p.Wait) {
        case Routine::WaitKind::None:
            return true;
        case Routine::WaitKind::Frame:
            return CurrentFrame() > p.SuspendFrame;
        case Routine::WaitKind::GameTime:
            return CurrentFrame() > p.SuspendFrame && Time::GameTime() >= p.Until - 1e-9;
        case Routine::WaitKind::RealTime:
            return CurrentFrame() > p.SuspendFrame && Time::RealSinceStartup() >= p.Until - 1e-9;
        case Routine::WaitKind::Other:
            return !IsRunning({p.Awaited});
    }
    return true;
}

void RoutineScheduler::Resume() {
    ++_depth;
    // Routines started while resuming run up to their first wait at once and wait for a later frame.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n && i < _entries.size(); ++i) {
        Entry& e = *_entries[i];
        if (e.Stopped) continue;
        if (e.HasOwner && !e.Owner) {
            e.Stopped = true;
            continue;
        }
        if (Ready(e)) Advance(e);
    }
    --_depth;
    Compact();
}

void RoutineScheduler::Compact() {
    if (_depth > 0) return;
    std::erase_if(_entries, [](const std::unique_ptr<Entry>& e) {
        if (!e->Stopped || e->Running) return false;
        e->Coroutine.destroy();
        return true;
    });
}

RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) {
    for (auto& e : _entries)
        if (e->Id == id) return e.get();
    return nullptr;
}
const RoutineScheduler::Entry* RoutineScheduler::Find(uint64_t id) const {
    for (auto& e : _entries)
        if (e->Id == id) return e.get();
    return nullptr;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (Entry* e = Find(handle.Id)) MarkStopped(*e);
    if (!_current) Compact();
}

void RoutineScheduler::Stop(const Behaviour* owner, const std::string& name) {
    for (auto& e : _entries)
        if (e->HasOwner && e->Owner.Get() == owner && e->Name == name) MarkStopped(*e);
    if (!_current) Compact();
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
    for (auto& e : _entries)
        // A behaviour being deleted no longer resolves through its Ref, so compare handles too.
        if (e->HasOwner && (e->Owner.Get() == owner || e->Owner == RefBase(owner))) e->Stopped = true;
    if (!_current) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle.Id);
    return e && !e->Stopped;
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [](auto& e) { return !e->Stopped; }));
}

void RoutineScheduler::Clear() {
    for (auto& e : _entries) e->Stopped = true;
    if (!_current) Compact();
}

}  // namespace engine
