/*
 * Chooses one of the enabled virtual cameras and writes its pose to an output transform. Cameras
 * enter and leave a shared list as they are enabled and disabled, and Update scans that list for
 * the highest priority. When the choice changes, Update can freeze the output's current pose and
 * blend from it to the new camera's pose, which is computed afresh in each call. The field of view
 * follows the same blend and reaches the main camera only when no explicit output is set.
 */
#include "engine/anim/virtual_camera.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/process_state.h"
#include "engine/render/components.h"

namespace engine {

namespace {

struct BrainState {
    std::vector<Ref<VirtualCamera>> Cameras;
    Ref<Transform> Output;
    Ref<VirtualCamera> Live;
    uint64_t EnableCounter = 0;
    // The blend runs from a frozen pose to the live camera's moving pose.
    glm::vec3 FromPosition{0};
    // The scalar part comes first in this constructor, so this is the identity rotation.
    glm::quat FromRotation{1, 0, 0, 0};
    float FromFov = 60;
    // BlendTime is the full length and BlendLeft what remains; a blend is running exactly while
    // BlendLeft is above 0.
    float BlendTime = 0, BlendLeft = 0;
    float Fov = 60;
};

BrainState& Brain() {
    static BrainState b;
    return b;
}

// Eases in and out with zero slope at both ends: 0.25 gives 0.15625, 0.5 gives 0.5.
float Smooth(float u) { return u * u * (3 - 2 * u); }

}  // namespace

void VirtualCamera::Reflect(Reflector& r) {
    r("Follow", Follow);
    r("LookAt", LookAt);
    r("FollowOffset", FollowOffset);
    r("OffsetSpace", OffsetSpace);
    r("LookAtOffset", LookAtOffset);
    r("Priority", Priority);
    r("FieldOfView", FieldOfView);
    r("BlendIn", BlendIn);
    r("BlendFromOutput", BlendFromOutput);
}

void VirtualCamera::OnEnable() {
    auto& b = Brain();
    // Renewed at each enable, so switching a camera off and on again makes it win ties.
    _enabledOrder = ++b.EnableCounter;
    if (std::find(b.Cameras.begin(), b.Cameras.end(), this) == b.Cameras.end()) b.Cameras.emplace_back(this);
}

// Also sweeps out references whose camera is gone. Live is left alone, so the next Update still
// sees a previous camera and can blend away from it.
void VirtualCamera::OnDisable() {
    auto& c = Brain().Cameras;
    c.erase(std::remove_if(c.begin(), c.end(), [this](const Ref<VirtualCamera>& r) { return !r || r.Get() == this; }),
            c.end());
}

void VirtualCamera::ComputePose(glm::vec3& position, glm::quat& rotation) {
    Transform& self = GetTransform();
    position = self.Position();
    rotation = self.Rotation();
    if (Transform* f = Follow.Get()) {
        // With an offset of (0, 2, -5) and a target turned 90 degrees about Y, World space keeps
        // that offset, while Target space turns it to about (-5, 2, 0).
        position = f->Position() + (OffsetSpace == FollowSpace::Target ? f->Rotation() * FollowOffset : FollowOffset);
        if (OffsetSpace == FollowSpace::Target) rotation = f->Rotation();
    }
    if (Transform* l = LookAt.Get()) {
        // In the target's space the aim point and the camera's up follow the target's axes too, so a
        // camera on a figure standing at the side of the cylinder rolls with it.
        const Transform* f = OffsetSpace == FollowSpace::Target ? Follow.Get() : nullptr;
        const glm::vec3 aim = l->Position() + (f ? f->Rotation() * LookAtOffset : LookAtOffset);
        const glm::vec3 dir = aim - position;
        // Closer than about 0.00001 units there is no usable direction to normalise, so the
        // rotation found so far stays.
        if (glm::dot(dir, dir) > 1e-10f) {
            // The engine's axes: +Z forward. Straight along the up axis it is no help, so use +Z.
            const glm::vec3 forward = glm::normalize(dir);
            glm::vec3 up = f ? f->Up() : glm::vec3(0, 1, 0);
            if (std::abs(glm::dot(forward, up)) > 0.999f) up = f ? f->Forward() : glm::vec3(0, 0, 1);
            rotation = glm::quatLookAtLH(forward, up);
        }
    }
    self.SetPositionAndRotation(position, rotation);
}

// An explicit output wins; without one the brain drives the main camera (and its field of view).
void CameraBrain::SetOutput(Transform* output) { Brain().Output = output; }
Transform* CameraBrain::Output() { return Brain().Output.Get(); }
VirtualCamera* CameraBrain::Live() { return Brain().Live.Get(); }
bool CameraBrain::IsBlending() { return Brain().BlendLeft > 0; }
float CameraBrain::OutputFieldOfView() { return Brain().Fov; }

void CameraBrain::Update(float dt) {
    auto& b = Brain();
    VirtualCamera* best = nullptr;
    for (auto& r : b.Cameras) {
        VirtualCamera* c = r.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        if (!best || c->Priority > best->Priority ||
            (c->Priority == best->Priority && c->_enabledOrder > best->_enabledOrder))
            best = c;
    }
    Transform* out = b.Output.Get();
    Camera* main = nullptr;
    // main stays null when an explicit output is set, and the field of view is then available only
    // through OutputFieldOfView.
    if (!out && (main = Camera::Main())) out = &main->GetTransform();
    // With no candidate the output stays where it is, and the next camera to go live counts as the
    // first.
    if (!best) {
        b.Live = nullptr;
        return;
    }
    if (b.Live.Get() != best) {
        // Has to be read before Live is overwritten below.
        const bool hadLive = b.Live.Get() != nullptr;
        b.Live = best;
        if (out && (hadLive || best->BlendFromOutput) && best->BlendIn > 0) {
            // The start is the output's actual pose, so a switch in the middle of a blend
            // continues from the blended view without a jump.
            b.FromPosition = out->Position();
            b.FromRotation = out->Rotation();
            // Without a previous live camera, b.Fov may be out of date, so the main camera's own
            // value is used when there is one.
            b.FromFov = hadLive || !main ? b.Fov : main->FieldOfView;
            b.BlendTime = b.BlendLeft = best->BlendIn;
        } else {
            b.BlendLeft = 0;  // the first camera cuts in
        }
    }
    glm::vec3 p;
    glm::quat q;
    best->ComputePose(p, q);
    float fov = best->FieldOfView;
    if (b.BlendLeft > 0) {
        b.BlendLeft = std::max(0.0f, b.BlendLeft - std::max(0.0f, dt));
        // With BlendIn 1 and a first dt of 0.25, BlendLeft is 0.75 and u is Smooth(0.25), about
        // 0.16. At BlendLeft 0, u is 1 and the pose is the camera's own.
        const float u = Smooth(1 - b.BlendLeft / b.BlendTime);
        p = b.FromPosition + (p - b.FromPosition) * u;
        q = glm::slerp(b.FromRotation, q, u);
        fov = b.FromFov + (fov - b.FromFov) * u;
    }
    b.Fov = fov;
    if (out) out->SetPositionAndRotation(p, q);
    if (main) main->FieldOfView = fov;
}

void CameraBrain::Clear() {
    auto& b = Brain();
    b.Cameras.clear();
    b.Output.Reset();
    b.Live.Reset();
    b.BlendLeft = 0;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("camera brain", [] { CameraBrain::Clear(); });
}  // namespace

}  // namespace engine
