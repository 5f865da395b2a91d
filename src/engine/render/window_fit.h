#pragma once
// The size a window opens at when no size is asked for: the largest of the game's portrait shape
// that fits, frame and all, in the part of the display that panels and docks leave free.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

// The window's own frame, in screen units: title bar and borders.
struct WindowFrame {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
};

// The largest client size with the proportions of `aspect` (width, height) whose outer size, `frame`
// included, fits inside `usable`; never smaller than 1x1. With no usable area known (zero or
// negative), `fallback`.
glm::ivec2 LargestWindowFitting(glm::ivec2 usable, const WindowFrame& frame, glm::ivec2 aspect, glm::ivec2 fallback);

}  // namespace engine
