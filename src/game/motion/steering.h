#pragma once
// Steering and running: the finger turns the character around the cylinder and holds the fire; the
// character runs forward by itself.
//
// Order in the frame: the obstacle scan sets GameData.CanRotate, then ControlSystem turns the pointer
// into a steering offset (Controllable.Diff), RotationSystem turns it into Polar.Angle, and later
// MovingSystem advances Polar.Z. PolarToPositionSystem shows the result.
//
// Steering is absolute within a drag: a drag is anchored where the finger touched down (or where it
// was when steering was last refused), and the angle is the anchored angle plus a function of how far
// the finger is from the anchor now. Inside the dead band (ControlThreshold pixels) the offset is 0;
// past it the whole offset counts, so crossing the band turns the character at once.
#include <glm/vec3.hpp>
#include <optional>

#include "ecs/systems.h"
#include "game/core/balance_asset.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"

namespace game {

namespace Helper {

// Whether a drag of `dragPixels` (current X minus anchored X) leaves the dead band: |drag| > threshold.
bool PastDeadBand(float dragPixels, int threshold);

// The steering offset in degrees for a drag of `dragPixels`: 0 inside the dead band and on a screen
// of no width; otherwise drag / screenWidth x sensitivity, negated when `invert`.
float SteeringOffset(float dragPixels, int threshold, float screenWidth, float sensitivity, bool invert);

// The inverse of SteeringOffset: the drag in pixels that steers `offsetDegrees`. An offset the dead
// band swallows cannot be had: nearer 0 than half the band's width in degrees it gives no drag, else
// a drag just past the band (5 % and 0.05 degrees beyond its edge, so rounding keeps it outside). 0
// on a screen of no width or without sensitivity.
float SteeringDrag(float offsetDegrees, int threshold, float screenWidth, float sensitivity, bool invert);

}  // namespace Helper

// Reads the primary pointer while Playing: touch-down arms shooting and anchors a drag, lifting stops
// shooting and shows the drag hint again for a while, a held drag steers or, with a wall at the side
// (CanRotate false), is refused with a haptic pulse and re-anchored. A refusal also plays
// Configuration.SteerRefusedSound, at most once per RefusedSoundGap seconds:
// a finger pushing on against a wall is refused every few frames, and a bump that often is noise.
// A press that went down on a screen control counts as no finger at all.
// Reads: GameData.State/CanRotate/InvertControl/Tutorial/StartTime, Configuration.ControlThreshold/
// RotationSensitivity/RateOfFireBalance, the player's PlayerBalance. Writes: Controllable, the player's
// Shooting (added, primed or removed).
class ControlSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_configuration);
        in(_filter);
        in(_player);
    }
    void Run() override;

    static constexpr double RefusedSoundGap = 0.35;  // real seconds

private:
    void Arm(Controllable& control, float angle, const glm::vec3& pointer);
    void RefusedSound();

    GameData* _gameData = nullptr;
    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<Controllable, Polar>>* _filter = nullptr;
    ecs::Filter<ecs::Inc<PlayerRef>>* _player = nullptr;
    std::optional<glm::vec3> _startTouchPosition;  // screen pixels where the drag is anchored
    double _refusedSoundAt = -1;                   // real time of the last refusal sound
};

// While Playing: Polar.Angle = (StartAngle + Diff) remainder 360, keeping the sign, so the angle
// stays strictly inside (-360, 360).
class RotationSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_gameData);
        in(_filter);
    }
    void Run() override;

private:
    GameData* _gameData = nullptr;
    ecs::Filter<ecs::Inc<Controllable, Polar>>* _filter = nullptr;
};

// In every state: Polar.Z += Configuration.Speed x frame time for everything Moving. It stops only
// when Moving is taken off.
class MovingSystem final : public ecs::IRunSystem {
public:
    void Inject(ecs::Injector& in) override {
        in(_configuration);
        in(_filter);
    }
    void Run() override;

private:
    Configuration* _configuration = nullptr;
    ecs::Filter<ecs::Inc<Moving, Polar>>* _filter = nullptr;
};

}  // namespace game
