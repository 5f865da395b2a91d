/*
 * Holds three process-wide switches as plain, unlocked globals behind getters and setters:
 * development starts at the compiled-in default, autoplay and headless start off, and the
 * registered reset puts all three back to those starting values.
 */
#include "engine/core/build_flags.h"

#include "engine/core/process_state.h"

namespace engine {

namespace {
#ifdef SPINSHOT_DEV_BUILD
constexpr bool kDevelopmentByDefault = true;
#else
constexpr bool kDevelopmentByDefault = false;
#endif
bool g_development = kDevelopmentByDefault;
bool g_autoplay = false;
bool g_headless = false;

[[maybe_unused]] const bool kReset = ProcessState::Register("build flags", [] {
    g_development = kDevelopmentByDefault;
    g_autoplay = false;
    g_headless = false;
});
}  // namespace

bool IsDevelopmentBuild() { return g_development; }
void SetDevelopmentBuild(bool on) { g_development = on; }
bool IsAutoplay() { return g_autoplay; }
void SetAutoplay(bool on) { g_autoplay = on; }
bool IsHeadless() { return g_headless; }
void SetHeadless(bool on) { g_headless = on; }

}  // namespace engine
