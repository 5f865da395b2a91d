/*
 * Hands the camera rig's fields to the reflector, each under its own name.
 */
#include "game/core/camera_staff.h"

namespace game {

void CameraStaff::Reflect(engine::Reflector& r) {
    r("FinalCameraAnimaton", FinalCameraAnimaton);
    r("FinalCameras", FinalCameras);
    r("Camera", Camera);
    r("CameraTransform", CameraTransform);
}

}  // namespace game
