#include "game/services/analytics_wrapper.h"

#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace game {
namespace {
[[maybe_unused]] const bool kReset =
    engine::ProcessState::Register("analytics wrapper", [] { AnalyticsWrapper::ResetCounts(); });
}  // namespace

void AnalyticsWrapper::LogLevelStart(int level) {
    ++_counts.Start;
    _counts.LastLevel = level;
    engine::Log::Info("analytics: start Level{}", level);
}

void AnalyticsWrapper::LogLevelFail(int level) {
    ++_counts.Fail;
    _counts.LastLevel = level;
    engine::Log::Info("analytics: fail Level{}", level);
}

void AnalyticsWrapper::LogLevelWin(int level) {
    ++_counts.Win;
    _counts.LastLevel = level;
    engine::Log::Info("analytics: complete Level{}", level);
}

}  // namespace game
