#pragma once
// The safe area the platform reports: screen pixels at the left, top, right and bottom that a
// notch, a camera hole, rounded corners or the gesture bar take from the screen. Canvases keep
// their content out of it (Canvas::SafeAreaInsets, which the app sets from this at start, or from
// --safe-area to try a phone's shape on desktop). One back end per platform, chosen by the build:
// safe_area_desktop.cpp (none) and safe_area_android.cpp (the display cutout).
#include <glm/vec4.hpp>

namespace engine {

// Left, top, right, bottom; zero where the platform reports nothing.
glm::vec4 PlatformSafeAreaInsets();

}  // namespace engine
