#pragma once
// Triangle meshes in memory. Game and UI code build or edit them on the CPU; the renderer uploads a
// mesh when it is first drawn and again whenever Version changes (3D text labels rebuild theirs).
//
// Conventions: +X right, +Y up, +Z forward (the engine's left-handed axes); triangles wind
// counter-clockwise seen from outside in right-handed terms, i.e. cross(b - a, c - a) points along
// the outward normal. Built-in meshes are unit sized and centred unless their comment says otherwise.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Mesh {
    std::vector<glm::vec3> Positions;
    std::vector<glm::vec3> Normals;  // one per position, or empty (the renderer then uses +Y)
    std::vector<glm::vec2> Uvs;      // one per position, or empty
    std::vector<glm::vec4> Colors;   // one per position, or empty (white)
    std::vector<uint32_t> Indices;   // triangles; a multiple of 3
    uint32_t Version = 1;            // bump after editing
    std::string Name;

    Mesh() = default;
    Mesh(const Mesh& o)
        : Positions(o.Positions),
          Normals(o.Normals),
          Uvs(o.Uvs),
          Colors(o.Colors),
          Indices(o.Indices),
          Version(o.Version),
          Name(o.Name) {}
    Mesh& operator=(const Mesh& o);
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;

    size_t VertexCount() const { return Positions.size(); }
    size_t TriangleCount() const { return Indices.size() / 3; }
    void Clear();
    // Appends a vertex and returns its index.
    uint32_t AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec4& c = {1, 1, 1, 1});
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        Indices.push_back(a);
        Indices.push_back(b);
        Indices.push_back(c);
    }
    // Appends `other` transformed by `m` (normals by its rotation and scale).
    void Append(const Mesh& other, const glm::mat4& m);
    // Sphere around the bounds' centre that holds every vertex; the renderer culls with it.
    glm::vec3 BoundsCenter() const { return _boundsCenter; }
    float BoundsRadius() const { return _boundsRadius; }
    // Recomputes the bounds (builders and Merge call it; call after editing positions yourself).
    void RecalculateBounds();
    // An empty string when the mesh is well formed, else what is wrong.
    std::string Validate() const;

    struct Part {
        const Mesh* Source;
        glm::mat4 Transform;
    };
    // One mesh out of many placed parts: a segment's static track drawn in one call.
    static Mesh Merge(std::span<const Part> parts);

    uint64_t Uid() const { return _uid; }

private:
    static uint64_t NextUid();
    uint64_t _uid = NextUid();
    glm::vec3 _boundsCenter{0.0f};
    float _boundsRadius = 0.0f;
};

// Builders, for sizes the named meshes do not cover.
namespace MeshBuilder {
Mesh Box(const glm::vec3& size = {1, 1, 1});  // each face has its own 0..1 UVs, upright when seen
Mesh BevelBox(const glm::vec3& size = {1, 1, 1}, float bevel = 0.08f);
// Along Z from -length/2 to +length/2; side UVs: u around from +X towards +Y, v along Z.
Mesh Cylinder(float radius = 0.5f, float length = 1.0f, int segments = 48, bool caps = true);
// A thick-walled pipe along Z: outer and inner walls, and the two end rings when `caps`.
Mesh Tube(float innerRadius = 0.4f, float outerRadius = 0.5f, float length = 1.0f, int segments = 48, bool caps = true);
Mesh Sphere(float radius = 0.5f, int rings = 16, int segments = 24);
Mesh Quad(const glm::vec2& size = {1, 1});                  // in XY, facing -Z (towards a camera behind it)
Mesh Plane(const glm::vec2& size = {1, 1}, int cells = 1);  // in XZ, facing +Y
// A quad like Quad() cut into horizontal bands, v running 0 at the top to 1 at the bottom: the sky
// shader reads its gradient at these rows, so a sky costs no texture read per pixel.
Mesh Backdrop(const glm::vec2& size = {1, 1}, int bands = 24);
// A disc standing in XY with thickness along Z and a rounded rim; faces -Z and +Z.
Mesh Coin(float radius = 0.5f, float thickness = 0.12f, int segments = 32);
// A torus in XY around Z.
Mesh Ring(float radius = 0.5f, float thickness = 0.08f, int segments = 40, int sides = 10);
// A gate: two posts and a top bar in XY, standing on y = 0, centred on x.
Mesh GateFrame(float width = 2.0f, float height = 2.0f, float thickness = 0.16f);
}  // namespace MeshBuilder

// Built-in meshes by name, for assets: "box", "bevel_box", "cylinder", "cylinder_open", "tube",
// "sphere", "quad", "backdrop", "plane", "coin", "ring", "gate". Game code may register its own (a merged track).
class Meshes {
public:
    // nullptr when no mesh has this name.
    static Mesh* Get(const std::string& name);
    static std::shared_ptr<Mesh> GetShared(const std::string& name);
    static void Register(const std::string& name, std::shared_ptr<Mesh> mesh);
    static void Unregister(const std::string& name);
};

}  // namespace engine
