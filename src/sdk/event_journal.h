#pragma once
// The desktop record of what the analytics services were sent: every event as one JSON line in
// analytics.jsonl in the data folder, so a designer can read what a real dashboard would receive.
//
// - Lines wait in memory and are written at most once per frame: the first line of a frame posts one
//   write to the main-thread dispatcher, which runs it at its turn (a process reset writes what waits).
// - The file stays under a size: when the next write would pass it, the file becomes the one rotated
//   file (analytics.1.jsonl, replacing the one before) and a fresh file starts.
// - A file that cannot be written is one warning in the log; the game carries on and the lines are
//   dropped. Until Open, lines are only kept in memory (tests read them through Recent).
//
// Each line starts with "frame" (the frame it was sent in), "time" (real seconds since start-up,
// to the millisecond) and "service" ("analytics" or "social"). No key or secret is ever written.
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

namespace sdk::EventJournal {

inline constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
inline constexpr std::size_t kRecentLines = 256;

// Appends to the file at `path` from here on (made when missing).
void Open(const std::string& path, std::uintmax_t maxBytes = kDefaultMaxBytes);
// Writes what waits and stops writing.
void Close();

// A new line of `service` with its frame and time, for the fields to follow.
nlohmann::ordered_json NewLine(const char* service);
void Append(nlohmann::ordered_json line);
// Writes what waits now (the posted write of a frame calls it).
void Flush();

// The last kRecentLines lines appended, oldest first.
const std::deque<nlohmann::ordered_json>& Recent();
// Lines appended since start-up (or the last process reset).
int AppendedCount();
// "dir/analytics.1.jsonl" for "dir/analytics.jsonl".
std::string RotatedPath(const std::string& path);

}  // namespace sdk::EventJournal
