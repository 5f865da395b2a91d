#pragma once
// The developer log: single lines to stderr and to spinshot.log in the working data folder.
#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Write(LogLevel level, std::string_view line);
// Opens (appends to) the log file; until then lines only go to stderr.
void OpenFile(const std::string& path);
void CloseFile();
// Tests capture lines through this hook; nullptr restores the default sinks only.
using Sink = void (*)(LogLevel, std::string_view);
void SetExtraSink(Sink sink);

// A line of the usual length is formatted into a buffer on the stack: a line logged in the middle of
// play (a contact, a warning said once) allocates nothing.
template <class... A>
void Format(LogLevel level, fmt::format_string<A...> f, A&&... a) {
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), f, std::forward<A>(a)...);
    Write(level, std::string_view(line.data(), line.size()));
}

template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    Format(LogLevel::Info, f, std::forward<A>(a)...);
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    Format(LogLevel::Warning, f, std::forward<A>(a)...);
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Format(LogLevel::Error, f, std::forward<A>(a)...);
}
}  // namespace Log

}  // namespace engine
