#include "engine/core/build_flags.h"

namespace engine {

namespace {
#ifdef SPINSHOT_DEV_BUILD
bool g_development = true;
#else
bool g_development = false;
#endif
bool g_autoplay = false;
bool g_headless = false;
}  // namespace

bool IsDevelopmentBuild() { return g_development; }
void SetDevelopmentBuild(bool on) { g_development = on; }
bool IsAutoplay() { return g_autoplay; }
void SetAutoplay(bool on) { g_autoplay = on; }
bool IsHeadless() { return g_headless; }
void SetHeadless(bool on) { g_headless = on; }

}  // namespace engine
