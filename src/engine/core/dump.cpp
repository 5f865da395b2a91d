/*
 * Keeps a map from section name to writer function and, on Collect, runs each writer and gathers
 * the answers into one JSON object. The engine's counters are added last, under a name that
 * Register refuses to others. Nothing here takes a lock.
 */
#include "engine/core/dump.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine::Dump {

namespace {
constexpr const char* kCounters = "counters";
// Built at the first call, so static initialisers elsewhere can register whatever their order.
std::map<std::string, Section>& Sections() {
    static std::map<std::string, Section> sections;
    return sections;
}
}  // namespace

void Register(std::string section, Section write) {
    if (section == kCounters) {
        Log::Error("dump: the section name \"counters\" belongs to the engine");
        return;
    }
    // An empty function removes the section; kept, it would throw when Collect called it.
    if (!write) {
        Sections().erase(section);
        return;
    }
    Sections()[std::move(section)] = std::move(write);
}

void Unregister(const std::string& section) { Sections().erase(section); }

void Clear() { Sections().clear(); }

nlohmann::json Collect() {
    nlohmann::json out = nlohmann::json::object();
    // A copy: a section may register or unregister others while it runs.
    const auto sections = Sections();
    for (const auto& [name, write] : sections) {
        try {
            out[name] = write();
        } catch (const std::exception& e) {
            // One failing section costs only its own entry. Exceptions not derived from
            // std::exception still leave Collect.
            out[name] = {{"error", e.what()}};
        }
    }
    Runtime& runtime = Runtime::Get();
    out[kCounters] = {
        {"frames", Time::FrameCount()},
        {"gameTime", Time::GameTime()},
        {"realTime", Time::RealSinceStartup()},
        {"scene", runtime.ActiveScene().Name},
        {"liveBehaviours", runtime.LiveBehaviourCount()},
    };
    return out;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("dump sections", [] { Clear(); });
}  // namespace

}  // namespace engine::Dump
