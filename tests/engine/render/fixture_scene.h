#pragma once
// A small scene built in code that shows what the game's levels are made of: the cylinder track over
// water, a row of picture cubes, coins, a gate, a warm sun, a sky backdrop sized to the view and a
// sparkle burst. The screenshot test checks it on GL and GLES; docs/screenshots shows it.
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"

namespace fixture {

struct Scene {
    engine::Camera* Camera = nullptr;
    engine::Light* Sun = nullptr;
    engine::MeshRenderer* Cylinder = nullptr;
    engine::MeshRenderer* Ball = nullptr;  // white, shows the light's colour
    engine::MeshRenderer* Backdrop = nullptr;
    std::vector<engine::MeshRenderer*> Cubes;  // the picture row, left to right
    std::vector<glm::vec4> CubeFill;           // the colour in the middle of each cube's picture
    engine::ParticleSystem* Burst = nullptr;
    // Materials and pictures live as long as the scene uses them.
    std::vector<std::unique_ptr<engine::Material>> Materials;
    std::vector<std::shared_ptr<engine::Image>> Pictures;
};

// Builds the scene into the runtime's active scene.
std::unique_ptr<Scene> Build();

// The centre of the cube face that looks at the camera, in world space.
glm::vec3 FrontFaceCentre(const engine::MeshRenderer& cube);

}  // namespace fixture
