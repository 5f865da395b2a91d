// Null back end of the social service's app-event logging: nothing leaves the device.
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/social_events.h"

namespace sdk::SocialEvents {
namespace {
bool g_initialized = false;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("social events", [] { g_initialized = false; });
}  // namespace

bool IsInitialized() { return g_initialized; }

void Init() {
    g_initialized = true;
    engine::Log::Info("social events: null back end initialised");
}

}  // namespace sdk::SocialEvents
