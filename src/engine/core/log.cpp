#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/process_state.h"

namespace engine::Log {
namespace {
std::FILE* g_file = nullptr;
Sink g_extra = nullptr;
const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
    }
    return "";
}
}  // namespace

void Write(LogLevel level, std::string_view line) {
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
    if (g_file) {
        std::fprintf(g_file, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
        std::fflush(g_file);
    }
    if (g_extra) g_extra(level, line);
}

void OpenFile(const std::string& path) {
    CloseFile();
    g_file = std::fopen(path.c_str(), "a");
}

void CloseFile() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

void SetExtraSink(Sink sink) { g_extra = sink; }

namespace {
// The log file stays open: it is the run's, not a test's.
[[maybe_unused]] const bool kReset = ProcessState::Register("log sink", [] { SetExtraSink(nullptr); });
}  // namespace

}  // namespace engine::Log
