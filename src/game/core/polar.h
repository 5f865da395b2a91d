#pragma once
// Cylinder coordinates: how a world position becomes a Polar and back, how an object placed by its
// Polar is turned, and how angles around the axis wrap. Shared by the scene objects that become
// entities, the motion systems and the built-in player.
//
// Convention: the cylinder's axis is world Z; Angle (degrees) is measured from +X toward +Y, so 0 is
// +X, 90 the top, 180 is -X, -90 (or 270) the bottom. Any angle is a valid input: steering keeps it in
// (-360, 360), scene objects give -180..180. A pose placed from a Polar has its up axis pointing away
// from the axis, (cos a, sin a, 0), and its forward axis on world +Z; its right axis is then
// (sin a, -cos a, 0), so a growing angle carries an object to its own left as seen from behind.
// Degrees and radians convert with glm::radians and glm::degrees, in single precision.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/scene_object.h"
#include "game/core/components.h"

namespace game {
namespace Helper {

// The world position of a polar coordinate, in single precision:
// (Radius cos a, Radius sin a, Z) with a = Angle in radians.
glm::vec3 FromPolar(const Polar& polar);

// The cylinder coordinates of a world position: Angle in -180..180 degrees from +X toward +Y, Radius
// from the axis, Z along it. The origin's own angle is 0.
Polar ToPolar(const glm::vec3& position);

// An angle in degrees wrapped into [0, 360).
float WrapAngle360(float degrees);
// An angle in degrees wrapped into (-180, 180]: also the signed difference of two angles.
float WrapAngle180(float degrees);

// The rotation that turns world up onto `outward` by the shortest way while keeping forward on +Z.
// Where that turn is not unique (outward straight down) it is the half turn about Z; an outward of
// zero length (an object on the axis) is read as the direction of `fallbackAngle` (degrees).
glm::quat UpAlong(const glm::vec3& outward, float fallbackAngle);

// Puts the transform at FromPolar(polar), up axis radially outward, forward +Z. At Radius 0 the
// object sits on the axis and keeps facing the direction its Angle names.
void SetFromPolar(engine::Transform& transform, const Polar& polar);

// Editing aid: moves an object onto the cylinder surface without changing its angle or depth, and
// turns it upright there. The surface radius is that of the nearest Segment at or above the object,
// else the distance of the level's start anchor from the axis. An object exactly on the axis has no
// direction to keep and is left where it is.
void SnapToGrid(engine::Transform& transform);

// The surface radius SnapToGrid uses for this object (0 when the scene gives none).
float SurfaceRadius(const engine::Transform& transform);

}  // namespace Helper
}  // namespace game
