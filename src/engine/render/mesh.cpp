/*
 * Generates triangle meshes for simple shapes and keeps a table of them by name, beside the Mesh
 * operations that copy, join, bound and check geometry. The builders lay out rows of vertices,
 * join neighbouring rows through helpers that choose the winding from an outward direction, and
 * finish by setting the name and bounds. The gate frame is the exception: it merges bevelled
 * boxes. The table makes a built-in shape on its first request and hands out that same shared
 * instance until it is replaced or unregistered. One mutex guards the table's entries, not the
 * contents of the meshes they point to.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <mutex>

namespace engine {

// Relaxed order is enough because only the uniqueness of each number matters, not its order
// against other memory. Counting starts at 1, so 0 is not handed out.
uint64_t Mesh::NextUid() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Copies the geometry and bounds but not the identity: the target takes a fresh uid and steps its
// own Version instead of adopting the source's, so a cache keyed on either notices the new
// contents. Self-assignment returns early and leaves both untouched.
Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    Positions = o.Positions;
    Normals = o.Normals;
    Uvs = o.Uvs;
    Colors = o.Colors;
    Indices = o.Indices;
    Name = o.Name;
    _boundsCenter = o._boundsCenter;
    _boundsRadius = o._boundsRadius;
    ++Version;
    _uid = NextUid();
    return *this;
}

// Name and bounds stay as they were, so the old bounds remain in force until RecalculateBounds
// runs on the new contents.
void Mesh::Clear() {
    Positions.clear();
    Normals.clear();
    Uvs.clear();
    Colors.clear();
    Indices.clear();
    ++Version;
}

// Pushes to all four arrays together so that one index addresses every attribute. Neither Version
// nor the bounds change here; a caller that edits a finished mesh has to see to both.
uint32_t Mesh::AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec4& c) {
    Positions.push_back(p);
    Normals.push_back(n);
    Uvs.push_back(uv);
    Colors.push_back(c);
    return static_cast<uint32_t>(Positions.size() - 1);
}

void Mesh::Append(const Mesh& other, const glm::mat4& m) {
    // Taken before any vertex is pushed: the other mesh's indices start at 0 and must be shifted
    // past those already here. With 24 vertices present, its index 5 becomes 29.
    const uint32_t base = static_cast<uint32_t>(Positions.size());
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With a scale of
    // (2, 1, 1), a normal along (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the
    // stretched slope (2, -1, 0).
    glm::mat3 nm(m);
    // A flattened part (a scale of 0 on one axis) has no inverse; its own axes still point the right way.
    if (std::abs(glm::determinant(nm)) > 1e-12f) nm = glm::inverseTranspose(nm);
    const size_t n = other.Positions.size();
    for (size_t i = 0; i < n; ++i) {
        Positions.push_back(glm::vec3(m * glm::vec4(other.Positions[i], 1.0f)));
        // Attributes the source lacks get defaults (normal up, uv 0, white), so the arrays grow in
        // step. A normal that the transform shrinks to nothing also becomes up, which avoids a
        // division by zero.
        glm::vec3 normal = i < other.Normals.size() ? nm * other.Normals[i] : glm::vec3(0, 1, 0);
        float len = glm::length(normal);
        Normals.push_back(len > 1e-8f ? normal / len : glm::vec3(0, 1, 0));
        Uvs.push_back(i < other.Uvs.size() ? other.Uvs[i] : glm::vec2(0));
        Colors.push_back(i < other.Colors.size() ? other.Colors[i] : glm::vec4(1));
    }
    // A mirroring transform turns the winding inside out; swap two corners to keep faces outward.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f;
    // Adding 2 to i, rather than subtracting from the size, keeps an empty index list from
    // wrapping around; leftover indices that make no whole triangle are dropped.
    for (size_t i = 0; i + 2 < other.Indices.size(); i += 3) {
        uint32_t a = other.Indices[i] + base, b = other.Indices[i + 1] + base, c = other.Indices[i + 2] + base;
        if (mirrored) std::swap(b, c);
        AddTriangle(a, b, c);
    }
    ++Version;
}

// The sphere is centred on the bounding box and reaches the farthest vertex, so it encloses every
// point but is not always the smallest one that could. A unit box gives centre 0 and radius
// sqrt(0.75), about 0.866.
void Mesh::RecalculateBounds() {
    if (Positions.empty()) {
        _boundsCenter = glm::vec3(0);
        _boundsRadius = 0;
        return;
    }
    // Starting from a real vertex rather than from 0 keeps the origin out of the box when the mesh
    // lies away from it.
    glm::vec3 lo = Positions[0], hi = Positions[0];
    for (const auto& p : Positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    _boundsCenter = (lo + hi) * 0.5f;
    // Squared distances are compared so that one square root at the end is enough.
    float r2 = 0;
    for (const auto& p : Positions) {
        glm::vec3 d = p - _boundsCenter;
        r2 = std::max(r2, glm::dot(d, d));
    }
    _boundsRadius = std::sqrt(r2);
}

// Returns the first problem found, or an empty string when there is none. Normals, uvs and colours
// may each be missing altogether, but a partly filled array is an error.
std::string Mesh::Validate() const {
    const size_t n = Positions.size();
    if (Indices.size() % 3 != 0) return "index count is not a multiple of 3";
    if (!Normals.empty() && Normals.size() != n) return "normal count differs from position count";
    if (!Uvs.empty() && Uvs.size() != n) return "uv count differs from position count";
    if (!Colors.empty() && Colors.size() != n) return "colour count differs from position count";
    for (uint32_t i : Indices)
        if (i >= n) return "index " + std::to_string(i) + " out of range (" + std::to_string(n) + " vertices)";
    return {};
}

// Parts without a source are skipped in both passes. The first pass only totals the sizes, so the
// second appends without reallocating; with no usable part the result is an empty mesh with radius
// 0.
Mesh Mesh::Merge(std::span<const Part> parts) {
    Mesh out;
    size_t v = 0, idx = 0;
    for (const auto& p : parts)
        if (p.Source) {
            v += p.Source->Positions.size();
            idx += p.Source->Indices.size();
        }
    out.Positions.reserve(v);
    out.Normals.reserve(v);
    out.Uvs.reserve(v);
    out.Colors.reserve(v);
    out.Indices.reserve(idx);
    for (const auto& p : parts)
        if (p.Source) out.Append(*p.Source, p.Transform);
    out.Name = "merged";
    out.RecalculateBounds();
    return out;
}

namespace {

constexpr float kPi = glm::pi<float>();

// Adds triangle a, b, c wound so that it faces along `outward`.
void AddFacing(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const glm::vec3& outward) {
    // The cross product points to the side from which a, b, c is the front. Only its sign against
    // `outward` counts, so `outward` needs no unit length, just a clear lean to the right side. A
    // triangle without area gives 0 and keeps the order passed in.
    glm::vec3 n = glm::cross(m.Positions[b] - m.Positions[a], m.Positions[c] - m.Positions[a]);
    if (glm::dot(n, outward) >= 0.0f)
        m.AddTriangle(a, b, c);
    else
        m.AddTriangle(a, c, b);
}

// Quad p0..p3 around its outline, split along p0-p2.
void AddQuadFacing(Mesh& m, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, const glm::vec3& outward) {
    // The corners may run either way round, but must follow the outline; a crossed order would
    // make the halves overlap. Each half picks its own winding.
    AddFacing(m, p0, p1, p2, outward);
    AddFacing(m, p0, p2, p3, outward);
}

// The six faces with the axes a viewer of each face sees as right and up (+X is screen right when
// looking along +Z).
struct FaceAxes {
    // N points out of the box, U and V along the picture's right and up, so N + U * s + V * t with
    // s and t in -1..1 reaches every point of the face on a cube of half size 1.
    glm::vec3 N, U, V;
};
constexpr FaceAxes kFaces[6] = {
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // front, seen by a camera looking along +Z
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // back
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},  // bottom
};

// A box whose faces are grids on `coords` (per axis, from -1 to 1), pushed out to a rounded shape
// when bevel > 0.
Mesh GridBox(const glm::vec3& size, float bevel, std::span<const float> coords) {
    // `coords` must be symmetric about 0: some faces run U against the world axis, and only a
    // symmetric grid puts the vertices of two neighbouring faces at the same places along their
    // shared edge.
    Mesh m;
    const glm::vec3 h = size * 0.5f;
    // A radius beyond half the smallest side would turn the inner box inside out.
    const float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    const int k = static_cast<int>(coords.size());
    for (const FaceAxes& f : kFaces) {
        // Each face has its own vertices, since the uvs, and without a bevel also the normals,
        // differ between faces that meet at an edge.
        const uint32_t base = static_cast<uint32_t>(m.Positions.size());
        for (int j = 0; j < k; ++j) {
            for (int i = 0; i < k; ++i) {
                const float s = coords[i], t = coords[j];
                glm::vec3 q = (f.N + f.U * s + f.V * t) * h;
                glm::vec3 p = q, n = f.N;
                if (b > 0) {
                    // The nearest point of a box shrunk by b is the centre of the rounding, and
                    // the vertex is moved to distance b from it. For size 1 and b 0.1, the corner
                    // (0.5, 0.5, 0.5) has inner (0.4, 0.4, 0.4) and lands near 0.458 on each axis.
                    // A vertex in the flat middle of a face is already b away and stays put with
                    // normal N.
                    glm::vec3 inner = glm::clamp(q, -(h - b), h - b);
                    glm::vec3 d = q - inner;
                    float len = glm::length(d);
                    if (len > 1e-6f) {
                        n = d / len;
                        p = inner + n * b;
                    }
                }
                // t grows upward while v grows downward, hence the flip: the top edge (t = 1) gets
                // v = 0.
                m.AddVertex(p, n, {(s + 1) * 0.5f, (1 - t) * 0.5f});
            }
        }
        for (int j = 0; j + 1 < k; ++j)
            for (int i = 0; i + 1 < k; ++i) {
                uint32_t a = base + static_cast<uint32_t>(j * k + i);
                AddQuadFacing(m, a, a + 1, a + 1 + static_cast<uint32_t>(k), a + static_cast<uint32_t>(k), f.N);
            }
    }
    m.RecalculateBounds();
    return m;
}

}  // namespace

namespace MeshBuilder {

Mesh Box(const glm::vec3& size) {
    constexpr float c[] = {-1, 1};
    Mesh m = GridBox(size, 0, c);
    m.Name = "box";
    return m;
}

// The clamp matches the one in GridBox, so the grid lines below are placed for the radius really
// used. On a cube the largest bevel, half the side, gives a sphere.
Mesh BevelBox(const glm::vec3& size, float bevel) {
    const glm::vec3 h = size * 0.5f;
    const float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}));
    // Grid lines where the rounding starts and one in the middle of the rounding, on the smallest
    // side so the profile stays round (the other axes stretch it only where it is flat).
    const float e = 1.0f - b / std::min({h.x, h.y, h.z});
    // For size 1 and bevel 0.1, e is 0.8 and the lines fall at 0.8, 0.91 and 1 on either side of
    // the middle. Six lines make 25 quads per face.
    const float c[] = {-1, -(e + (1 - e) * 0.55f), -e, e, e + (1 - e) * 0.55f, 1};
    Mesh m = GridBox(size, b, c);
    m.Name = "bevel_box";
    return m;
}

// The axis runs along Z and is centred on the origin. With caps off the ends stay open, and only
// outward-facing walls exist.
Mesh Cylinder(float radius, float length, int segments, bool caps) {
    Mesh m;
    // Three is the least that works: with two segments neighbouring normals would be opposite, and
    // their sum below would be zero and could not be normalised.
    segments = std::max(segments, 3);
    const float z0 = -length * 0.5f, z1 = length * 0.5f;
    // Runs one step past the last segment: the closing column repeats the first one's position but
    // has u = 1 instead of 0, so the texture does not run backwards across the last segment.
    for (int i = 0; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float a = u * 2 * kPi;
        const glm::vec3 n(std::cos(a), std::sin(a), 0);
        m.AddVertex(n * radius + glm::vec3(0, 0, z0), n, {u, 0});
        m.AddVertex(n * radius + glm::vec3(0, 0, z1), n, {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        // Each column holds two vertices, z0 then z1, so a and a + 1 are this column and a + 2 and
        // a + 3 the next.
        uint32_t a = static_cast<uint32_t>(i * 2);
        glm::vec3 out = glm::normalize(m.Normals[a] + m.Normals[a + 2]);
        AddQuadFacing(m, a, a + 2, a + 3, a + 1, out);
    }
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            const float z = side ? z1 : z0;
            const glm::vec3 n(0, 0, side ? 1.0f : -1.0f);
            // Caps have their own rim vertices because their normals point along Z, not outward.
            // They follow the centre directly, so rim vertex i is centre + 1 + i. Both caps map x
            // and y alike, so a picture reads correctly at -z and mirrored at +z.
            const uint32_t centre = m.AddVertex({0, 0, z}, n, {0.5f, 0.5f});
            for (int i = 0; i <= segments; ++i) {
                const float a = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
                m.AddVertex({std::cos(a) * radius, std::sin(a) * radius, z}, n,
                            {0.5f + std::cos(a) * 0.5f, 0.5f - std::sin(a) * 0.5f});
            }
            for (int i = 0; i < segments; ++i)
                AddFacing(m, centre, centre + 1 + static_cast<uint32_t>(i), centre + 2 + static_cast<uint32_t>(i), n);
        }
    }
    m.Name = caps ? "cylinder" : "cylinder_open";
    m.RecalculateBounds();
    return m;
}

Mesh Tube(float innerRadius, float outerRadius, float length, int segments, bool caps) {
    Mesh m;
    segments = std::max(segments, 3);
    // The radii may come in either order; the first wall built below must be the larger for its
    // normals to point away from the material.
    if (innerRadius > outerRadius) std::swap(innerRadius, outerRadius);
    const float z0 = -length * 0.5f, z1 = length * 0.5f;
    for (int wall = 0; wall < 2; ++wall) {
        const float r = wall ? innerRadius : outerRadius;
        // The inner wall's normals point to the axis, which through the averaged normal below also
        // turns its triangles to face the hole.
        const float sign = wall ? -1.0f : 1.0f;
        const uint32_t base = static_cast<uint32_t>(m.Positions.size());
        for (int i = 0; i <= segments; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float a = u * 2 * kPi;
            const glm::vec3 d(std::cos(a), std::sin(a), 0);
            m.AddVertex(d * r + glm::vec3(0, 0, z0), d * sign, {u, 0});
            m.AddVertex(d * r + glm::vec3(0, 0, z1), d * sign, {u, 1});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a = base + static_cast<uint32_t>(i * 2);
            AddQuadFacing(m, a, a + 2, a + 3, a + 1, glm::normalize(m.Normals[a] + m.Normals[a + 2]));
        }
    }
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            const float z = side ? z1 : z0;
            const glm::vec3 n(0, 0, side ? 1.0f : -1.0f);
            const uint32_t base = static_cast<uint32_t>(m.Positions.size());
            for (int i = 0; i <= segments; ++i) {
                const float a = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
                const glm::vec3 d(std::cos(a), std::sin(a), 0);
                // Outer and inner vertices alternate, so the end ring is a strip indexed like the
                // walls. Its texture runs around the ring in u and from the outer edge (0) to the
                // inner one (1) in v.
                m.AddVertex(d * outerRadius + glm::vec3(0, 0, z), n,
                            {static_cast<float>(i) / static_cast<float>(segments), 0});
                m.AddVertex(d * innerRadius + glm::vec3(0, 0, z), n,
                            {static_cast<float>(i) / static_cast<float>(segments), 1});
            }
            for (int i = 0; i < segments; ++i) {
                uint32_t a = base + static_cast<uint32_t>(i * 2);
                AddQuadFacing(m, a, a + 2, a + 3, a + 1, n);
            }
        }
    }
    m.Name = "tube";
    m.RecalculateBounds();
    return m;
}

Mesh Sphere(float radius, int rings, int segments) {
    Mesh m;
    // With a single ring both rows would be poles, and the two skips below would leave no
    // triangles at all.
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    for (int j = 0; j <= rings; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(rings);
        const float phi = v * kPi;  // from the top pole
        for (int i = 0; i <= segments; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float th = u * 2 * kPi;
            const glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m.AddVertex(n * radius, n, {u, v});
        }
    }
    // Rows are segments + 1 long because the seam column is repeated, and so is each pole, which
    // lets every pole vertex carry its own u.
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            glm::vec3 out = m.Normals[a] + m.Normals[a + 1] + m.Normals[a + row] + m.Normals[a + row + 1];
            // Pole quads collapse to one triangle; skip the degenerate half.
            if (j != 0) AddFacing(m, a, a + 1, a + row + 1, out);
            // In the last row a + row and a + row + 1 both sit on the bottom pole, so this half
            // would have no area, as the other half has none at the top. That leaves 2 * segments
            // * (rings - 1) triangles.
            if (j != rings - 1) AddFacing(m, a, a + row + 1, a + row, out);
        }
    m.Name = "sphere";
    m.RecalculateBounds();
    return m;
}

// Faces -Z, towards a camera looking along +Z, with v = 0 at the top edge.
Mesh Quad(const glm::vec2& size) {
    Mesh m;
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 n(0, 0, -1);
    uint32_t a = m.AddVertex({-h.x, -h.y, 0}, n, {0, 1});
    uint32_t b = m.AddVertex({h.x, -h.y, 0}, n, {1, 1});
    uint32_t c = m.AddVertex({h.x, h.y, 0}, n, {1, 0});
    uint32_t d = m.AddVertex({-h.x, h.y, 0}, n, {0, 0});
    AddQuadFacing(m, a, b, c, d, n);
    m.Name = "quad";
    m.RecalculateBounds();
    return m;
}

// A quad cut into horizontal bands, for colours worked out at the vertices: more bands follow a
// vertical gradient more closely. Rows run from the top (v = 0) down, with a left and a right
// vertex each.
Mesh Backdrop(const glm::vec2& size, int bands) {
    Mesh m;
    bands = std::max(bands, 1);
    const glm::vec2 h = size * 0.5f;
    const glm::vec3 n(0, 0, -1);
    for (int j = 0; j <= bands; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(bands);
        const float y = h.y - v * size.y;
        m.AddVertex({-h.x, y, 0}, n, {0, v});
        m.AddVertex({h.x, y, 0}, n, {1, v});
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(bands); ++j) {
        const uint32_t a = j * 2;
        // Row j is the upper one, so the outline starts at the lower left, a + 2, and ends at the
        // upper left, a.
        AddQuadFacing(m, a + 2, a + 3, a + 1, a, n);
    }
    m.Name = "backdrop";
    m.RecalculateBounds();
    return m;
}

// Lies in the XZ plane facing up, with (cells + 1) squared vertices: 8 cells give 81 vertices and
// 128 triangles. v falls as z grows, so the picture's top edge lies at +z.
Mesh Plane(const glm::vec2& size, int cells) {
    Mesh m;
    cells = std::max(cells, 1);
    const glm::vec3 n(0, 1, 0);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(cells),
                        v = static_cast<float>(j) / static_cast<float>(cells);
            m.AddVertex({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y}, n, {u, 1 - v});
        }
    const uint32_t row = static_cast<uint32_t>(cells + 1);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            AddQuadFacing(m, a, a + 1, a + row + 1, a + row, n);
        }
    m.Name = "plane";
    m.RecalculateBounds();
    return m;
}

Mesh Coin(float radius, float thickness, int segments) {
    Mesh m;
    segments = std::max(segments, 3);
    const float t = thickness * 0.5f;
    // The flat faces stop at 0.8 of the radius and the chamfer takes the rest. Radius 0.5 and
    // thickness 0.1 give a face radius of 0.4 and a straight edge from z -0.02 to 0.02.
    const float face = radius * 0.8f;
    // Rim profile from the front face round to the back: a chamfer, the edge, a chamfer.
    struct P {
        // Radius and z of a profile point, with its normal as an (outward, z) pair. The normals
        // are set by hand rather than derived from the slopes, and shared by adjoining bands, so
        // shading runs smoothly over the rim.
        float r, z;
        glm::vec2 n;
    };
    const P profile[] = {{face, -t, {0.45f, -0.9f}},
                         {radius, -t * 0.4f, {1, -0.15f}},
                         {radius, t * 0.4f, {1, 0.15f}},
                         {face, t, {0.45f, 0.9f}}};
    const uint32_t rimBase = static_cast<uint32_t>(m.Positions.size());
    for (int i = 0; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float a = u * 2 * kPi;
        const glm::vec2 d(std::cos(a), std::sin(a));
        for (const P& p : profile) {
            glm::vec3 n = glm::normalize(glm::vec3(d * p.n.x, p.n.y));
            // The rim has no picture of its own: its constant v takes colours from the middle row
            // of the texture.
            m.AddVertex({d * p.r, p.z}, n, {u, 0.5f});
        }
    }
    for (int i = 0; i < segments; ++i)
        for (uint32_t k = 0; k < 3; ++k) {
            // Each column has 4 profile points and so 3 bands; a + 4 is the same point in the next
            // column and a + 5 the one after it on the profile.
            uint32_t a = rimBase + static_cast<uint32_t>(i) * 4 + k;
            AddQuadFacing(m, a, a + 4, a + 5, a + 1, m.Normals[a] + m.Normals[a + 5]);
        }
    for (int side = 0; side < 2; ++side) {
        const float z = side ? t : -t;
        const glm::vec3 n(0, 0, side ? 1.0f : -1.0f);
        // The faces repeat the positions of the outer profile points with straight normals, which
        // keeps them flat and leaves a crisp line at the chamfer.
        const uint32_t centre = m.AddVertex({0, 0, z}, n, {0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
            m.AddVertex({std::cos(a) * face, std::sin(a) * face, z}, n,
                        {0.5f + std::cos(a) * 0.5f, 0.5f - std::sin(a) * 0.5f});
        }
        for (int i = 0; i < segments; ++i)
            AddFacing(m, centre, centre + 1 + static_cast<uint32_t>(i), centre + 2 + static_cast<uint32_t>(i), n);
    }
    m.Name = "coin";
    m.RecalculateBounds();
    return m;
}

Mesh Ring(float radius, float thickness, int segments, int sides) {
    Mesh m;
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    for (int i = 0; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float a = u * 2 * kPi;
        const glm::vec3 d(std::cos(a), std::sin(a), 0);
        for (int j = 0; j <= sides; ++j) {
            const float v = static_cast<float>(j) / static_cast<float>(sides);
            const float b = v * 2 * kPi;
            const glm::vec3 n = d * std::cos(b) + glm::vec3(0, 0, std::sin(b));
            m.AddVertex(d * radius + n * thickness, n, {u, v});
        }
    }
    const uint32_t row = static_cast<uint32_t>(sides + 1);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            uint32_t a = static_cast<uint32_t>(i) * row + static_cast<uint32_t>(j);
            // The normals of two opposite corners add up to a direction out of the tube; with at
            // least three sides and segments they cannot cancel.
            AddQuadFacing(m, a, a + row, a + row + 1, a + 1, m.Normals[a] + m.Normals[a + row + 1]);
        }
    m.Name = "ring";
    m.RecalculateBounds();
    return m;
}

Mesh GateFrame(float width, float height, float thickness) {
    const float bevel = thickness * 0.3f;
    Mesh post = BevelBox({thickness, height, thickness}, bevel);
    Mesh bar = BevelBox({width, thickness, thickness}, bevel);
    const float x = width * 0.5f - thickness * 0.5f;
    const Mesh::Part parts[] = {
        {&post, glm::translate(glm::mat4(1), glm::vec3(-x, height * 0.5f, 0))},
        {&post, glm::translate(glm::mat4(1), glm::vec3(x, height * 0.5f, 0))},
        {&bar, glm::translate(glm::mat4(1), glm::vec3(0, height - thickness * 0.5f, 0))},
    };
    Mesh m = Mesh::Merge(parts);
    m.Name = "gate";
    return m;
}

}  // namespace MeshBuilder

namespace {
// Lock must be held for every access to Named. The table is one owner among others: a mesh taken
// out of it lives on while someone still holds a shared pointer.
struct MeshTable {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> Named;
};
// Built on first use, so it is ready even when a static initialiser elsewhere asks for a mesh.
MeshTable& Table() {
    static MeshTable t;
    return t;
}
// Returns nullptr for an unknown name. It runs while GetShared holds the table's lock, so it must
// not call back into Meshes: the mutex is not recursive and would deadlock.
std::shared_ptr<Mesh> BuildBuiltIn(const std::string& name) {
    Mesh m;
    if (name == "box")
        m = MeshBuilder::Box();
    else if (name == "bevel_box")
        m = MeshBuilder::BevelBox();
    else if (name == "cylinder")
        m = MeshBuilder::Cylinder();
    else if (name == "cylinder_open")
        m = MeshBuilder::Cylinder(0.5f, 1.0f, 48, false);
    else if (name == "tube")
        m = MeshBuilder::Tube();
    else if (name == "sphere")
        m = MeshBuilder::Sphere();
    else if (name == "quad")
        m = MeshBuilder::Quad();
    else if (name == "backdrop")
        m = MeshBuilder::Backdrop();
    else if (name == "plane")
        m = MeshBuilder::Plane({1, 1}, 8);
    else if (name == "coin")
        m = MeshBuilder::Coin();
    else if (name == "ring")
        m = MeshBuilder::Ring();
    else if (name == "gate")
        m = MeshBuilder::GateFrame();
    else
        return nullptr;
    m.Name = name;
    return std::make_shared<Mesh>(std::move(m));
}
}  // namespace

// The lock is kept during the build, so two threads asking for the same new shape get one
// instance. Registered meshes are found first and thus hide a built-in of the same name. A failed
// lookup stores nothing.
std::shared_ptr<Mesh> Meshes::GetShared(const std::string& name) {
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    auto it = t.Named.find(name);
    if (it != t.Named.end()) return it->second;
    auto built = BuildBuiltIn(name);
    if (built) t.Named.emplace(name, built);
    return built;
}

// The caller gets no ownership: the pointer holds only while the table or another shared pointer
// keeps the mesh. Use GetShared where the name may be registered anew or removed. Unknown names
// give nullptr.
Mesh* Meshes::Get(const std::string& name) { return GetShared(name).get(); }

// Replaces any mesh of that name, though holders of the old one keep it. Bounds are computed on
// the caller's own mesh before it can be looked up, so later edits to its positions need another
// RecalculateBounds. A null mesh is stored too, and lookups then return null even for a built-in
// name.
void Meshes::Register(const std::string& name, std::shared_ptr<Mesh> mesh) {
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    if (mesh) mesh->RecalculateBounds();
    t.Named[name] = std::move(mesh);
}

// An unknown name is ignored. After a built-in name is removed, the next request builds a fresh
// default mesh, distinct from the one earlier holders still have.
void Meshes::Unregister(const std::string& name) {
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    t.Named.erase(name);
}

}  // namespace engine
