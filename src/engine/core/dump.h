#pragma once
// The end-of-run state dump (--dump FILE): named sections that subsystems register, each a function
// answering its current state as JSON, plus the engine's own "counters" section. Tools and tests read
// the file; nothing in the game reads it back.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine::Dump {

using Section = std::function<nlohmann::json()>;

// Adds or replaces a section. "counters" is the engine's own and cannot be taken (logged, ignored).
void Register(std::string section, Section write);
void Unregister(const std::string& section);
// Every section by name, then "counters": frames run, game and real time, the active scene's name
// and the number of live behaviours. A section that throws shows as { "error": message } instead.
nlohmann::json Collect();
// Forgets every registered section (tests).
void Clear();

}  // namespace engine::Dump
