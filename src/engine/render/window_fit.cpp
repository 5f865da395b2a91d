#include "engine/render/window_fit.h"

#include <algorithm>
#include <cstdint>
#include <glm/common.hpp>

namespace engine {

glm::ivec2 LargestWindowFitting(glm::ivec2 usable, const WindowFrame& frame, glm::ivec2 aspect, glm::ivec2 fallback) {
    if (usable.x <= 0 || usable.y <= 0 || aspect.x <= 0 || aspect.y <= 0) return glm::max(fallback, glm::ivec2(1));
    // 64-bit products: a display's size times an aspect's side can pass what an int holds.
    const int64_t roomW = std::max<int64_t>(int64_t{usable.x} - frame.Left - frame.Right, 1);
    const int64_t roomH = std::max<int64_t>(int64_t{usable.y} - frame.Top - frame.Bottom, 1);
    // Full height unless that makes it too wide; then full width.
    int64_t h = roomH, w = h * aspect.x / aspect.y;
    if (w > roomW) {
        w = roomW;
        h = w * aspect.y / aspect.x;
    }
    return {static_cast<int>(std::max<int64_t>(w, 1)), static_cast<int>(std::max<int64_t>(h, 1))};
}

}  // namespace engine
