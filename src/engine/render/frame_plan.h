#pragma once
// What one camera draws this frame, worked out on the CPU without GL: the visible renderers grouped
// into instanced batches (same mesh, same shader and same non-instanced material values), opaque
// ones sorted by shader and material, transparent ones back to front, then particle sprites. The
// GL device turns each batch into one draw call. Buffers keep their capacity between frames.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/components.h"
#include "engine/render/particles.h"

namespace engine {

// What the last frame cost the GPU driver: the benchmark and the draw-call budget read it.
struct DrawStats {
    int DrawCalls = 0;
    uint64_t Triangles = 0;
    int Instances = 0;  // mesh instances drawn
    int Particles = 0;
    int Cameras = 0;
};

enum class ShaderKind : uint8_t { Lit, Unlit, Sky, Transparent, Water, Particle, Count };
ShaderKind ShaderKindOf(const std::string& shader);  // unknown names draw as Lit
bool IsTransparent(ShaderKind k);

// Per-instance data, laid out as the vertex shader reads it. A model matrix is affine, so its top
// three rows carry all of it: five attributes of 80 bytes an instance instead of six of 96.
struct InstanceData {
    glm::vec4 ModelRows[3];
    glm::vec4 Color;     // "_BaseColor"
    glm::vec4 Emission;  // "_EmissionColor"

    static InstanceData From(const glm::mat4& model, const glm::vec4& color, const glm::vec4& emission) {
        return {{glm::vec4(model[0][0], model[1][0], model[2][0], model[3][0]),
                 glm::vec4(model[0][1], model[1][1], model[2][1], model[3][1]),
                 glm::vec4(model[0][2], model[1][2], model[2][2], model[3][2])},
                color,
                emission};
    }
    glm::vec3 Position() const { return {ModelRows[0].w, ModelRows[1].w, ModelRows[2].w}; }
};
static_assert(sizeof(InstanceData) == 80);

struct DrawBatch {
    ShaderKind Shader = ShaderKind::Lit;
    const Mesh* MeshData = nullptr;
    const Material* Mat = nullptr;                 // the first renderer's; equal in every non-instanced value
    const MaterialPropertyBlock* Block = nullptr;  // likewise
    uint64_t Key = 0;
    uint32_t FirstInstance = 0;
    uint32_t InstanceCount = 0;
    float Depth = 0;  // opaque: view depth of its nearest instance (batches draw nearest first)
};

struct ParticleVertex {
    glm::vec3 Position;
    glm::vec2 Uv;
    glm::vec4 Color;
};

struct ParticleBatch {
    const Material* Mat = nullptr;
    uint32_t FirstVertex = 0;
    uint32_t VertexCount = 0;  // 6 per particle
};

// The lighting a camera's batches are drawn with.
struct LightingData {
    glm::vec3 Direction{0.35f, -0.8f, 0.45f};
    glm::vec3 Color{0.8f, 0.78f, 0.74f};
    glm::vec3 AmbientSky{0.42f, 0.47f, 0.58f};
    glm::vec3 AmbientGround{0.32f, 0.28f, 0.32f};
};
LightingData CurrentLighting();

class FramePlan {
public:
    // Gathers every enabled renderer and particle system the camera sees.
    void Build(const Camera& camera);

    std::vector<InstanceData> Instances;
    std::vector<DrawBatch> Batches;  // opaque first, then transparent
    std::vector<ParticleVertex> ParticleVertices;
    std::vector<ParticleBatch> ParticleBatches;
    uint64_t Triangles = 0;  // of the batches and particles
    size_t Culled = 0;       // renderers outside the view

    // The hash that decides which renderers may share a draw; exposed for tests.
    static uint64_t BatchKey(const Mesh& mesh, const Material* material, const MaterialPropertyBlock* block);

private:
    struct Item {
        uint64_t Order;     // opaque: sky last, then by key; transparent: far to near
        uint64_t Sequence;  // transparent: gathering order, for equal depths
        uint64_t Key;
        float Depth;  // of the bounds' centre along the view
        const MeshRenderer* Renderer;
        glm::mat4 Model;
        ShaderKind Shader;
    };
    std::vector<Item> _opaque, _transparent;
    void Emit(std::vector<Item>& items);
};

}  // namespace engine
