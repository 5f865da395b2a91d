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
// - An event is sent in the middle of play (an ad loaded, a level won), so writing one allocates
//   nothing once the buffers have grown to the longest line and the busiest frame: a line is written
//   field by field into one buffer made with the journal, the waiting lines share another, the
//   recent lines reuse their slots and the file stays open between writes.
//
// Each line starts with "frame" (the frame it was sent in), "time" (real seconds since start-up,
// to the millisecond) and "service" ("analytics" or "social"). Values are written as the JSON
// library writes them (the same escapes, numbers and replacement of broken UTF-8), so a line reads
// back as the object it was built as. No key or secret is ever written.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::EventJournal {

inline constexpr std::uintmax_t kDefaultMaxBytes = 1024 * 1024;
inline constexpr std::size_t kRecentLines = 256;

// Appends to the file at `path` from here on (made when missing, at the first write).
void Open(const std::string& path, std::uintmax_t maxBytes = kDefaultMaxBytes);
// Writes what waits and stops writing.
void Close();

// The line being written: NewLine starts it with its frame, time and service, the fields follow in
// the order they are added, and Append ends it. One line at a time, on the main thread: a new line
// starts afresh, dropping one not appended.
class Line {
public:
    Line& Field(std::string_view key, std::string_view value);
    Line& Field(std::string_view key, long value);
    // "key":{ ... } around the fields added in between.
    Line& BeginObject(std::string_view key);
    Line& EndObject();
    // The line so far.
    std::string_view Text() const;
};
Line& NewLine(const char* service);
void Append(Line& line);
// Writes what waits now (the posted write of a frame calls it).
void Flush();

// The last kRecentLines lines appended, oldest first, read back as JSON (for tests and tools: this
// allocates).
std::vector<nlohmann::ordered_json> Recent();
// Lines appended since start-up (or the last process reset).
int AppendedCount();
// "dir/analytics.1.jsonl" for "dir/analytics.jsonl".
std::string RotatedPath(const std::string& path);

}  // namespace sdk::EventJournal
