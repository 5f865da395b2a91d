#include "engine/rx/dispatch.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"

namespace engine {

namespace {

struct TimerEntry {
    uint64_t Id;
    double Due;
    uint64_t StartTurn;  // the turn count when it was started; eligible from the next turn on
    std::function<void()> Work;
};

struct RxState {
    std::vector<std::function<void()>> Queue;
    std::vector<std::function<void()>> Running;  // swapped with Queue each turn; keeps capacity
    std::vector<TimerEntry> Timers;              // start order, so timers due together run in it
    std::vector<TimerEntry> DueNow;
    uint64_t NextTimerId = 1;
    uint64_t Turn = 0;
    bool InTurn = false;
};

RxState& State() {
    static RxState s;
    return s;
}

void RunGuarded(std::function<void()>& work, const char* what) {
    // An exception from one piece of work must not lose the rest of the turn.
    try {
        work();
    } catch (const std::exception& e) {
        Log::Error("{}: exception: {}", what, e.what());
    } catch (...) {
        Log::Error("{}: unknown exception", what);
    }
}

}  // namespace

void MainThreadDispatcher::Post(std::function<void()> work) {
    if (work) State().Queue.push_back(std::move(work));
}

void MainThreadDispatcher::RunTurn() {
    auto& s = State();
    if (s.InTurn) return;  // a turn never nests
    s.InTurn = true;
    const uint64_t turn = ++s.Turn;

    // Only what was posted before the turn: work posted from here on lands in the fresh Queue.
    s.Running.swap(s.Queue);
    for (auto& work : s.Running) RunGuarded(work, "posted work");
    s.Running.clear();

    if (!s.Timers.empty()) {
        const double now = Time::GameTime();
        auto ready = [&](const TimerEntry& e) { return e.StartTurn < turn && e.Due <= now; };
        auto firstKept = std::stable_partition(s.Timers.begin(), s.Timers.end(), ready);
        if (firstKept != s.Timers.begin()) {
            // Taken out before any runs, so a timer cancelling or starting timers cannot upset the walk.
            s.DueNow.clear();
            std::move(s.Timers.begin(), firstKept, std::back_inserter(s.DueNow));
            s.Timers.erase(s.Timers.begin(), firstKept);
            for (auto& e : s.DueNow) RunGuarded(e.Work, "timer");
            s.DueNow.clear();
        }
    }
    s.InTurn = false;
}

size_t MainThreadDispatcher::PendingCount() { return State().Queue.size(); }

void MainThreadDispatcher::Clear() {
    auto& s = State();
    // Moved out before they die, for the same reason as in Timer::Cancel.
    auto queue = std::move(s.Queue);
    auto timers = std::move(s.Timers);
    s.Queue.clear();
    s.Timers.clear();
}

TimerHandle Timer::After(double seconds, std::function<void()> work) {
    auto& s = State();
    TimerHandle h{s.NextTimerId++};
    s.Timers.push_back({h.Id, Time::GameTime() + std::max(0.0, seconds), s.Turn, std::move(work)});
    return h;
}

void Timer::Cancel(TimerHandle handle) {
    auto& t = State().Timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const TimerEntry& x) { return x.Id == handle.Id; });
    if (it == t.end()) return;
    // The work may own the last emitter of a result whose cleanup cancels this very timer: let it
    // die only after the entry has left the list.
    auto work = std::move(it->Work);
    t.erase(it);
}

bool Timer::IsPending(TimerHandle handle) {
    auto& t = State().Timers;
    return std::any_of(t.begin(), t.end(), [&](const TimerEntry& x) { return x.Id == handle.Id; });
}

OneShot<Unit> Timer::Once(double seconds) {
    return OneShot<Unit>::Create([seconds](const Emitter<Unit>& e) {
        TimerHandle h = After(seconds, [e] { e.Value(Unit{}); });
        e.SetCleanup([h] { Cancel(h); });
    });
}

void Timer::Clear() {
    auto timers = std::move(State().Timers);
    State().Timers.clear();
}

RxModule& RxModule::Instance() {
    static RxModule m;
    return m;
}

void RxModule::LateFrame() { MainThreadDispatcher::RunTurn(); }

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("dispatcher and timers", [] {
    MainThreadDispatcher::Clear();
    Timer::Clear();
});
}  // namespace

}  // namespace engine
