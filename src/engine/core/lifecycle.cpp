/*
 * Keeps the list of handlers and a count for each event, and delivers an event by counting it,
 * logging it and then calling the handlers. The list and the counts sit inside functions, so they
 * are made on first use and a static initialiser in any file can already call Add. The engine's
 * own clock handler is added that way at the end of this file.
 */
#include "engine/core/lifecycle.h"

#include <array>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"

namespace engine {

namespace {

// In the order of AppEvent, since the value is the index: LowMemory is 4 and gives "low-memory".
constexpr std::array<std::string_view, static_cast<size_t>(AppEvent::Count_)> kNames{
    "background", "foreground", "focus-lost", "focus-gained", "low-memory", "graphics-reset"};

struct Entry {
    int Id;
    Lifecycle::Handler Handler;
};

std::vector<Entry>& Handlers() {
    static std::vector<Entry> handlers;
    return handlers;
}

std::array<int, static_cast<size_t>(AppEvent::Count_)>& Counts() {
    static std::array<int, static_cast<size_t>(AppEvent::Count_)> counts{};
    return counts;
}

// A constant initialiser, so it is set before any static initialiser calls Add.
int g_nextId = 1;

// The game clock stands still while the app is away; what ran before it left is where it was.
void PauseClockInBackground(AppEvent e) {
    if (e == AppEvent::WillEnterBackground) Time::Paused = true;
    if (e == AppEvent::DidEnterForeground) Time::Paused = false;
}

}  // namespace

std::string_view AppEventName(AppEvent e) {
    const auto i = static_cast<size_t>(e);
    return i < kNames.size() ? kNames[i] : "unknown";
}

bool AppEventFromName(std::string_view name, AppEvent& out) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] != name) continue;
        out = static_cast<AppEvent>(i);
        return true;
    }
    return false;
}

namespace Lifecycle {

int Add(Handler handler) {
    const int id = g_nextId++;
    Handlers().push_back({id, std::move(handler)});
    return id;
}

// An id that is not in the list does nothing; the other handlers keep their order.
void Remove(int id) {
    auto& handlers = Handlers();
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (it->Id != id) continue;
        handlers.erase(it);
        return;
    }
}

void Notify(AppEvent e) {
    const auto i = static_cast<size_t>(e);
    if (i >= Counts().size()) return;
    // Counted before the handlers run, so one that calls Count sees this event included.
    ++Counts()[i];
    Log::Info("app: {}", AppEventName(e));
    // A copy: a handler may add or remove handlers (a screen shown or destroyed by it).
    const std::vector<Entry> handlers = Handlers();
    for (const Entry& entry : handlers) entry.Handler(e);
}

int Count(AppEvent e) {
    const auto i = static_cast<size_t>(e);
    return i < Counts().size() ? Counts()[i] : 0;
}

}  // namespace Lifecycle

namespace {
[[maybe_unused]] const int kClock = Lifecycle::Add(PauseClockInBackground);
// Only the counts go back to zero; handlers and ids stay, the clock's among them.
[[maybe_unused]] const bool kReset = ProcessState::Register("app events", [] { Counts().fill(0); });
}  // namespace

}  // namespace engine
