#pragma once
// The social service's app-event logging: named events with a few parameters, used to measure level
// progress and ad views alongside the social network's own install data. The game uses nothing else of
// the social service (no login, no sharing).
//
// Back ends, one file each, chosen by the build: social_events_desktop.cpp (every desktop build and
// every test; each event becomes one line of the analytics record, event_journal.h, and nothing leaves
// the device).
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk::SocialEvents {

// The service's predefined event for a level reached, and its level parameter.
inline constexpr const char* kLevelAchieved = "LevelAchieved";
inline constexpr const char* kLevelParameter = "Level";

// An event's parameters, in the order they were added (which is the order the service shows).
using Value = std::variant<int, std::string>;
using Parameters = std::vector<std::pair<std::string, Value>>;

bool IsInitialized();
// Starts the service with its defaults: no callbacks, no login response.
void Init();

// Sends the event `name` with `parameters` (no value to sum). The service copies what it needs: it
// keeps no reference to `parameters` beyond the call. Events before Init are dropped.
void LogAppEvent(std::string_view name, const Parameters& parameters);

}  // namespace sdk::SocialEvents
