#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/process_state.h"

#if defined(__ANDROID__)
#include <android/log.h>
#endif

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

// The console: standard error on desktop; on a phone, where nothing reads standard error, the
// system log (logcat, tag "Spinshot"), with its own priorities in place of the prefixes.
void ToConsole(LogLevel level, std::string_view line) {
#if defined(__ANDROID__)
    const int priority = level == LogLevel::Error     ? ANDROID_LOG_ERROR
                         : level == LogLevel::Warning ? ANDROID_LOG_WARN
                                                      : ANDROID_LOG_INFO;
    __android_log_print(priority, "Spinshot", "%.*s", static_cast<int>(line.size()), line.data());
#else
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
#endif
}
}  // namespace

void Write(LogLevel level, std::string_view line) {
    ToConsole(level, line);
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
