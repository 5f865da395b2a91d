/*
 * Places and sizes the backdrop from the camera's far clip, field of view and aspect.
 */
#include "game/finale/final_plane.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace game {

void FinalPlane::Reflect(engine::Reflector& r) {
    r("SkyboxRenderer", SkyboxRenderer);
    r("Skybox", Skybox);
}

void FinalPlane::Scale(engine::Transform& picture, const engine::Camera& camera) {
    const float distance = camera.FarClip - 1;
    picture.SetLocalPosition({0, 0, distance});
    // With distance 1000 and FieldOfView 90, height is 2000; Aspect 0.5 leaves side at 2000,
    // Aspect 2 makes it 4000.
    const float height = 2 * distance * std::tan(glm::radians(camera.FieldOfView) / 2);
    const float side = std::max(height * camera.Aspect(), height);
    picture.SetLocalScale({side, side, 0});
}

}  // namespace game
