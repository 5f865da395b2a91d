#pragma once
// The camera rig's scene object, made from Configuration.CameraStaff at level set-up
// (GameData.CameraStaff). The run's camera moves are the motion subsystem's; the finale plays the
// rig's finish timeline, so the object itself is a shared type.
#include <vector>

#include "engine/anim/timeline.h"
#include "engine/anim/virtual_camera.h"
#include "engine/core/reflect.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"

namespace game {

class CameraStaff final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CameraStaff)

    engine::Ref<engine::TimelinePlayer> FinalCameraAnimaton;       // the camera move played at the finish
    std::vector<engine::Ref<engine::VirtualCamera>> FinalCameras;  // the finish cameras
    engine::Ref<engine::Camera> Camera;                            // the rendering camera
    engine::Ref<engine::Transform> CameraTransform;                // what CameraFixSystem moves

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
