#pragma once
// Screen-space drawing for the UI: the UI layer fills a DrawList each frame with textured, tinted
// quads in canvas pixels (origin top left, y down); the renderer draws it over the cameras' output,
// in order, with alpha blending. Clearing keeps the capacity, so a frame allocates nothing.
#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/image.h"

namespace engine {

struct Quad2D {
    glm::vec2 Min;  // top-left corner, canvas pixels
    glm::vec2 Max;  // bottom-right corner
    glm::vec2 UvMin{0, 0};
    glm::vec2 UvMax{1, 1};
    glm::vec4 Color{1, 1, 1, 1};     // multiplies the texture
    const Image* Texture = nullptr;  // nullptr: plain colour
    // Optional scissor in canvas pixels (Min == Max means none), for masks and scroll views.
    glm::vec2 ClipMin{0, 0};
    glm::vec2 ClipMax{0, 0};
};

struct DrawList {
    // The screen's list has room for this many from the start: more than a busy screen draws, so a
    // panel shown for the first time in the middle of a run does not grow it.
    static constexpr std::size_t ReservedQuads = 1024;
    glm::vec2 CanvasSize{1080, 1920};  // the canvas's reference space after scaling to the screen
    std::vector<Quad2D> Quads;
    void Clear() { Quads.clear(); }
};

// The draw list the UI writes each frame and the renderer reads; one per process.
DrawList& ScreenDrawList();

}  // namespace engine
