// Desktop back end of the social service's app-event logging: nothing leaves the device; each event
// becomes one line of the analytics record (event_journal.h), parameters in their order:
//   {"frame":..,"time":..,"service":"social","event":"RV","parameters":{"AdUnit":"RV","Action":"Show",..}}
#include <algorithm>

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

void LogAppEvent(std::string_view name, const Parameters& parameters) {
    if (!g_initialized) return;
    EventJournal::Line& line = EventJournal::NewLine("social").Field("event", name).BeginObject("parameters");
    // A name given twice is one parameter, where it was first given, with the value given last: what
    // the service's dictionary keeps.
    for (auto first = parameters.begin(); first != parameters.end(); ++first) {
        const auto same = [&](const auto& p) { return p.first == first->first; };
        if (std::any_of(parameters.begin(), first, same)) continue;
        const Value& value = std::find_if(parameters.rbegin(), parameters.rend(), same)->second;
        if (const int* number = std::get_if<int>(&value))
            line.Field(first->first, static_cast<long>(*number));
        else
            line.Field(first->first, std::get<std::string>(value));
    }
    EventJournal::Append(line.EndObject());
}

}  // namespace sdk::SocialEvents
