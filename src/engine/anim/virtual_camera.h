#pragma once
// Virtual cameras: poses the main camera can take. The live one is the active virtual camera with
// the highest priority (on a tie, the one enabled last); when the live camera changes, the output
// blends from where it was to the new pose over the new camera's BlendIn seconds of game time.
// The brain runs in AnimModule's LateFrame, after tweens, so it sees this frame's final poses.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace engine {

// Offsets in world axes, or in the follow target's axes (then the look-at offset and the camera's up
// are the target's too).
enum class FollowSpace { World, Target };
template <>
struct EnumNames<FollowSpace> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"World", "Target"};
        return n;
    }
};

class VirtualCamera : public Behaviour {
public:
    SPINSHOT_COMPONENT(VirtualCamera)
    Ref<Transform> Follow;  // none: the camera stays where its own transform is
    Ref<Transform> LookAt;  // none: the camera keeps its own rotation (or the target's in Target space)
    glm::vec3 FollowOffset{0, 2, -5};
    FollowSpace OffsetSpace = FollowSpace::World;
    glm::vec3 LookAtOffset{0};
    int Priority = 10;
    float FieldOfView = 60;  // vertical, degrees
    float BlendIn = 1;       // seconds to blend to this camera when it goes live
    // Going live while no other camera is, it blends from wherever the output stands (a camera game
    // code has been moving) instead of cutting in.
    bool BlendFromOutput = false;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // Where this camera wants to be now; also moves its own transform there.
    void ComputePose(glm::vec3& position, glm::quat& rotation);

private:
    friend class CameraBrain;
    uint64_t _enabledOrder = 0;
};

class CameraBrain {
public:
    // The transform that follows the live camera; none: Camera::Main()'s, whose field of view follows too.
    static void SetOutput(Transform* output);
    static Transform* Output();
    static VirtualCamera* Live();
    static bool IsBlending();
    static float OutputFieldOfView();
    // Picks the live camera, blends and writes the output (AnimModule calls it with Time::Delta()).
    static void Update(float dt);
    static void Clear();
};

}  // namespace engine
