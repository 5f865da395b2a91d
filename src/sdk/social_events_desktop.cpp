// Desktop back end of the social service's app-event logging: nothing leaves the device; each event
// becomes one line of the analytics record (event_journal.h), parameters in their order:
//   {"frame":..,"time":..,"service":"social","event":"RV","parameters":{"AdUnit":"RV","Action":"Show",..}}
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/event_journal.h"
#include "sdk/social_events.h"

namespace sdk::SocialEvents {
namespace {
bool g_initialized = false;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("social events", [] { g_initialized = false; });
}  // namespace

bool IsInitialized() { return g_initialized; }

void Init() {
    g_initialized = true;
    engine::Log::Info("social events: desktop back end initialised; events go to the analytics record");
}

void LogAppEvent(const std::string& name, const Parameters& parameters) {
    if (!g_initialized) return;
    nlohmann::ordered_json line = EventJournal::NewLine("social");
    line["event"] = name;
    nlohmann::ordered_json& params = line["parameters"] = nlohmann::ordered_json::object();
    // The key is captured by a reference of its own: clang before 16 cannot capture a structured binding.
    for (const auto& [key, value] : parameters)
        std::visit([&params, &field = key](const auto& v) { params[field] = v; }, value);
    EventJournal::Append(std::move(line));
}

}  // namespace sdk::SocialEvents
