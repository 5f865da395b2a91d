// Exact ray and sphere tests for the shapes the game uses. All in world space, single precision.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/physics/physics_internal.h"

namespace engine {
namespace {

// Entering t of a ray into a sphere, for an origin outside it.
bool RaySphere(const glm::vec3& c, float r, const glm::vec3& o, const glm::vec3& d, float maxT, float& t) {
    // With `d` of unit length the hit solves t² + 2bt + cc = 0, so no division is needed. From 5
    // away, heading straight at a sphere of radius 1: b = -5, cc = 24, disc = 1, t = 4.
    const glm::vec3 oc = o - c;
    const float b = glm::dot(oc, d);
    const float cc = glm::dot(oc, oc) - r * r;
    if (cc <= 0.0f || b > 0.0f) return false;  // inside, or outside and moving away
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    t = -b - std::sqrt(disc);
    if (t < 0.0f) t = 0.0f;
    // `t` has been written even when it lies past maxT and the result is false, so a caller
    // holding an earlier hit must pass a separate variable.
    return t <= maxT;
}

// Entering t of a ray into the side of a cylinder of radius r around `axis` through c, limited to
// |axial| <= h. Origin assumed outside the finite solid.
bool RayTube(const glm::vec3& c, const glm::vec3& axis, float r, float h, const glm::vec3& o, const glm::vec3& d,
             float maxT, float& t, glm::vec3& normal) {
    const glm::vec3 oc = o - c;
    const float oa = glm::dot(oc, axis), da = glm::dot(d, axis);
    // Dropping the axial parts leaves a ray against a circle in the plane across the axis. `dp` is
    // shorter than `d` when the ray is slanted, which is why `a` stays in the quadratic.
    const glm::vec3 op = oc - oa * axis, dp = d - da * axis;
    const float a = glm::dot(dp, dp);
    if (a < 1e-12f) return false;  // parallel to the axis: only caps can be hit
    const float b = glm::dot(op, dp);
    const float cc = glm::dot(op, op) - r * r;
    if (cc <= 0.0f) return false;  // within the infinite tube: the side cannot be entered
    if (b >= 0.0f) return false;
    const float disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    const float tt = (-b - std::sqrt(disc)) / a;
    if (tt < 0.0f || tt > maxT) return false;
    // The wall may be met beyond the ends while the ray still enters through one of them; that
    // case is left to the caller's cap or end-sphere tests. `t` and `normal` are untouched on a
    // miss.
    const float axial = oa + tt * da;
    if (axial < -h || axial > h) return false;
    t = tt;
    normal = glm::normalize(op + tt * dp);
    return true;
}

// Clamps the projection of p to the segment of half-length h around c, which gives the nearest
// point. `axis` must be of unit length and h not negative.
float SquaredDistanceToSegment(const glm::vec3& p, const glm::vec3& c, const glm::vec3& axis, float h) {
    const float s = std::clamp(glm::dot(p - c, axis), -h, h);
    const glm::vec3 q = c + s * axis;
    return glm::dot(p - q, p - q);
}

// Clips the ray against the three pairs of faces in turn; the last pair entered gives the hit and
// its normal. With half sizes of 1, a ray from (-5, 0, 0) along +X gets t0 = 4 and t1 = 6 on X,
// runs parallel within the other two, and hits at 4 with normal -X.
bool RayBox(const WorldShape& s, const glm::vec3& o, const glm::vec3& d, float maxT, float& t, glm::vec3& normal) {
    const glm::vec3 rel = o - s.Centre;
    const glm::vec3 axes[3] = {s.AxisX, s.AxisY, s.AxisZ};
    // Starting from the range 0 to maxT rejects boxes behind the origin or out of reach: their
    // interval leaves tmin > tmax.
    float tmin = 0.0f, tmax = maxT;
    int enterAxis = -1;
    float enterSign = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float lo = glm::dot(rel, axes[i]), ld = glm::dot(d, axes[i]), h = s.Half[i];
        if (lo < -h || lo > h) inside = false;
        if (std::abs(ld) < 1e-12f) {
            if (lo < -h || lo > h) return false;
            continue;
        }
        const float inv = 1.0f / ld;
        float t0 = (-h - lo) * inv, t1 = (h - lo) * inv;
        float sign = -1.0f;  // entering through the -h face when moving in +ld
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        if (t0 > tmin) {
            tmin = t0;
            enterAxis = i;
            enterSign = sign;
        }
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return false;
    }
    // The bounds are inclusive, so an origin exactly on the surface counts as inside and gives no
    // hit.
    if (inside || enterAxis < 0) return false;
    t = tmin;
    normal = axes[enterAxis] * enterSign;
    return true;
}

// The length runs along AxisZ, though its half is kept in Half.y; Half.x is the radius.
bool RayCylinder(const WorldShape& s, const glm::vec3& o, const glm::vec3& d, float maxT, float& t, glm::vec3& normal) {
    const float r = s.Half.x, h = s.Half.y;
    const glm::vec3& axis = s.AxisZ;
    const glm::vec3 oc = o - s.Centre;
    const float oa = glm::dot(oc, axis), da = glm::dot(d, axis);
    const glm::vec3 op = oc - oa * axis;
    const float radial2 = glm::dot(op, op);
    if (radial2 <= r * r && oa >= -h && oa <= h) return false;  // inside
    bool hit = RayTube(s.Centre, axis, r, h, o, d, maxT, t, normal);
    // A cap is entered only from outside its plane, moving towards it.
    if (std::abs(da) > 1e-12f && (oa > h || oa < -h)) {
        const float side = oa > h ? 1.0f : -1.0f;
        if (da * side < 0.0f) {
            // Ray distance to the cap's plane: with oa = 5, h = 2 and da = -1, side is 1 and tc =
            // (2 - 5) / -1 = 3.
            const float tc = (side * h - oa) / da;
            if (tc >= 0.0f && tc <= maxT && (!hit || tc < t)) {
                const glm::vec3 q = op + tc * (d - da * axis);
                // `q` is the offset from the axis where the ray crosses the plane; outside the
                // radius it passes beside the cap.
                if (glm::dot(q, q) <= r * r) {
                    t = tc;
                    normal = axis * side;
                    hit = true;
                }
            }
        }
    }
    return hit;
}

// The solid is the tube's side plus a sphere at each end, and the earliest entry wins. Both
// spheres lie within the capsule, so an origin that passes the inside test is outside them too, as
// RaySphere requires.
bool RayCapsule(const WorldShape& s, const glm::vec3& o, const glm::vec3& d, float maxT, float& t, glm::vec3& normal) {
    const float r = s.Half.x, h = s.Half.y;
    const glm::vec3& axis = s.AxisZ;
    if (SquaredDistanceToSegment(o, s.Centre, axis, h) <= r * r) return false;  // inside
    bool hit = RayTube(s.Centre, axis, r, h, o, d, maxT, t, normal);
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 c = s.Centre + side * h * axis;
        float tc;
        // An earlier hit becomes the new limit, and `tc` keeps a rejected sphere from overwriting
        // `t`.
        if (RaySphere(c, r, o, d, hit ? t : maxT, tc) && (!hit || tc < t)) {
            t = tc;
            normal = glm::normalize(o + tc * d - c);
            hit = true;
        }
    }
    return hit;
}

}  // namespace

// `d` must be of unit length, as the sphere test relies on it. An origin inside the shape is no
// hit, and `t` and `normal` mean something only when the result is true.
bool RayHitsShape(const WorldShape& s, const glm::vec3& o, const glm::vec3& d, float maxT, float& t,
                  glm::vec3& normal) {
    switch (s.Type) {
        case WorldShape::Kind::Box:
            return RayBox(s, o, d, maxT, t, normal);
        case WorldShape::Kind::Sphere:
            if (!RaySphere(s.Centre, s.Half.x, o, d, maxT, t)) return false;
            normal = glm::normalize(o + t * d - s.Centre);
            return true;
        case WorldShape::Kind::Capsule:
            return RayCapsule(s, o, d, maxT, t, normal);
        case WorldShape::Kind::Cylinder:
            return RayCylinder(s, o, d, maxT, t, normal);
    }
    return false;
}

// Compares the distance from p to the solid with the radius; exact contact counts, and so does a
// centre inside the shape.
bool SphereTouchesShape(const WorldShape& s, const glm::vec3& p, float radius) {
    const glm::vec3 rel = p - s.Centre;
    switch (s.Type) {
        case WorldShape::Kind::Box: {
            const glm::vec3 axes[3] = {s.AxisX, s.AxisY, s.AxisZ};
            float d2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float l = glm::dot(rel, axes[i]);
                // Only the part beyond a face adds distance. Half sizes of 1 and a local point (3,
                // 2, 0) give excesses 2 and 1, so d2 = 5.
                const float excess = std::abs(l) - s.Half[i];
                if (excess > 0.0f) d2 += excess * excess;
            }
            return d2 <= radius * radius;
        }
        case WorldShape::Kind::Sphere: {
            const float r = s.Half.x + radius;
            return glm::dot(rel, rel) <= r * r;
        }
        case WorldShape::Kind::Capsule: {
            const float r = s.Half.x + radius;
            return SquaredDistanceToSegment(p, s.Centre, s.AxisZ, s.Half.y) <= r * r;
        }
        case WorldShape::Kind::Cylinder: {
            const float axial = glm::dot(rel, s.AxisZ);
            const glm::vec3 perp = rel - axial * s.AxisZ;
            const float radial = std::sqrt(glm::dot(perp, perp));
            // Distance past the end and past the side combine at the rim: with radius 1 and
            // half-length 2, a point 5 along and 5 out has ea = 3 and er = 4, so it is 5 away.
            const float ea = std::max(0.0f, std::abs(axial) - s.Half.y);
            const float er = std::max(0.0f, radial - s.Half.x);
            return ea * ea + er * er <= radius * radius;
        }
    }
    return false;
}

// True when the ray hits the shape as it was or as it is now, so both leaving and entering the
// ray's path count. The hit's distance and normal are discarded.
bool Physics::Change::Reaches(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const {
    float t;
    glm::vec3 normal;
    return (HadBefore && RayHitsShape(Before, origin, direction, maxDistance, t, normal)) ||
           (HasAfter && RayHitsShape(After(), origin, direction, maxDistance, t, normal));
}

}  // namespace engine
