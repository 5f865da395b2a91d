#pragma once
// FinalPlane: the backdrop picture that hangs under the camera just inside its far limit and fills the
// whole view. Level set-up places it and gives it the sky of the level's colour scheme.
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"

namespace game {

class FinalPlane final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(FinalPlane)

    engine::Ref<engine::MeshRenderer> SkyboxRenderer;  // draws the picture; its material gets the sky
    engine::Ref<engine::Transform> Skybox;             // the picture's transform, the one that is sized

    void Reflect(engine::Reflector& r) override;

    // Puts `picture` (a child of the camera) straight ahead, one unit inside the camera's far clip, and
    // scales it to a square that covers the view there whatever the screen's shape: its side is the
    // larger of the view's height and width. Z scale 0: the picture is flat.
    static void Scale(engine::Transform& picture, const engine::Camera& camera);
};

}  // namespace game
