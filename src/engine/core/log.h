#pragma once
// The developer log: single lines to stderr and to spinshot.log in the working data folder.
#include <fmt/format.h>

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

template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
}
}  // namespace Log

}  // namespace engine
