#include "engine/render/frame_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>

#include "engine/core/hash.h"

namespace engine {

ShaderKind ShaderKindOf(const std::string& shader) {
    if (shader == "lit") return ShaderKind::Lit;
    if (shader == "unlit") return ShaderKind::Unlit;
    if (shader == "sky") return ShaderKind::Sky;
    if (shader == "transparent") return ShaderKind::Transparent;
    if (shader == "water") return ShaderKind::Water;
    if (shader == "particle") return ShaderKind::Particle;
    return ShaderKind::Lit;
}

bool IsTransparent(ShaderKind k) {
    return k == ShaderKind::Transparent || k == ShaderKind::Water || k == ShaderKind::Particle;
}

LightingData CurrentLighting() {
    LightingData d;
    if (const Light* l = Light::Main()) {
        glm::vec3 dir = l->Direction();
        d.Direction = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0, -1, 0);
        d.Color = glm::vec3(l->Color) * l->Intensity;
        d.AmbientSky = glm::vec3(l->AmbientSky);
        d.AmbientGround = glm::vec3(l->AmbientGround);
    } else {
        d.Direction = glm::normalize(d.Direction);
    }
    return d;
}

namespace {

const Material& DefaultMaterial() {
    static const Material m("lit");
    return m;
}
const Material& DefaultParticleMaterial() {
    static const Material m("particle");
    return m;
}

struct Frustum {
    glm::vec4 Planes[6];
    explicit Frustum(const glm::mat4& vp) {
        // Rows of the view-projection give the clip planes (x, y, z against w).
        const glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
        const glm::vec4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
        const glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
        const glm::vec4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
        Planes[0] = r3 + r0;
        Planes[1] = r3 - r0;
        Planes[2] = r3 + r1;
        Planes[3] = r3 - r1;
        Planes[4] = r3 + r2;
        Planes[5] = r3 - r2;
        for (auto& p : Planes) {
            float len = glm::length(glm::vec3(p));
            if (len > 0) p /= len;
        }
    }
    bool Sees(const glm::vec3& c, float r) const {
        for (const auto& p : Planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

float MaxScale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

uint64_t DepthOrder(float distance) {
    // Far to near: larger distances sort first. Non-negative floats order like their bit patterns.
    float d = std::max(distance, 0.0f);
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof(bits));
    return ~static_cast<uint64_t>(bits);
}

}  // namespace

uint64_t FramePlan::BatchKey(const Mesh& mesh, const Material* material, const MaterialPropertyBlock* block) {
    const Material& m = material ? *material : DefaultMaterial();
    uint64_t k = MixBits(mesh.Uid() * 0x9e3779b97f4a7c15ULL);
    k = MixBits(k ^ HashText(m.Shader));
    k = MixBits(k ^ m.StateHash());
    // A block that only tints (voxels) leaves the key alone: its colour goes per instance.
    if (block && block->StateHash() != 0) k = MixBits(k ^ (block->StateHash() + 0x632be59bd9b4e019ULL));
    return k;
}

void FramePlan::Build(const Camera& camera) {
    Instances.clear();
    Batches.clear();
    ParticleVertices.clear();
    ParticleBatches.clear();
    _opaque.clear();
    _transparent.clear();
    Triangles = 0;
    Culled = 0;

    const Frustum frustum(camera.ViewProjection());
    const glm::vec3 eye = camera.GetTransform().Position();
    const glm::vec3 forward = camera.GetTransform().Forward();
    const uint32_t mask = camera.CullingMask;

    for (const MeshRenderer* r : MeshRenderer::Enabled()) {
        const Mesh* mesh = r->GetMesh();
        if (!mesh || mesh->Indices.empty()) continue;
        const SceneObject& so = r->GetSceneObject();
        const int layer = std::clamp(so.Layer, 0, 31);
        if (!(mask & (1u << layer))) continue;
        const glm::mat4& model = so.GetTransform().LocalToWorld();
        const glm::vec3 centre = glm::vec3(model * glm::vec4(mesh->BoundsCenter(), 1.0f));
        if (!frustum.Sees(centre, mesh->BoundsRadius() * MaxScale(model))) {
            ++Culled;
            continue;
        }
        const Material* mat = r->DrawMaterial();
        const ShaderKind shader = ShaderKindOf(mat ? mat->Shader : DefaultMaterial().Shader);
        const uint64_t key = BatchKey(*mesh, mat, r->PropertyBlock());
        const float depth = glm::dot(centre - eye, forward);
        if (IsTransparent(shader)) {
            _transparent.push_back(
                {DepthOrder(depth), static_cast<uint64_t>(_transparent.size()), key, depth, r, model, shader});
        } else {
            // Sky last among the opaque: the backdrop covers the screen, and drawing it behind
            // everything else lets the depth test skip most of its pixels.
            const uint64_t group = shader == ShaderKind::Sky ? 1 : 0;
            _opaque.push_back({(group << 63) | (key >> 1), 0, key, depth, r, model, shader});
        }
    }
    // Opaque: each batch's instances near to far, so the nearer ones fill the depth buffer first and
    // the driver skips the shading of what they hide.
    std::sort(_opaque.begin(), _opaque.end(), [](const Item& a, const Item& b) {
        if (a.Order != b.Order) return a.Order < b.Order;
        if (a.Key != b.Key) return a.Key < b.Key;
        return a.Depth < b.Depth;
    });
    // Equal depths keep their gathering order through the sequence number; std::sort needs no scratch
    // memory where std::stable_sort would allocate every frame.
    std::sort(_transparent.begin(), _transparent.end(), [](const Item& a, const Item& b) {
        return a.Order != b.Order ? a.Order < b.Order : a.Sequence < b.Sequence;
    });
    Emit(_opaque);
    // Then the opaque batches themselves nearest first (the sky still last): cubes standing on the
    // track hide much of it, so they go before it.
    std::sort(Batches.begin(), Batches.end(), [](const DrawBatch& a, const DrawBatch& b) {
        const bool skyA = a.Shader == ShaderKind::Sky, skyB = b.Shader == ShaderKind::Sky;
        if (skyA != skyB) return skyB;
        if (a.Depth != b.Depth) return a.Depth < b.Depth;
        return a.Key < b.Key;
    });
    Emit(_transparent);

    // Particles: camera-facing quads, one batch per run of systems sharing a material.
    const glm::vec3 right = camera.GetTransform().Right();
    const glm::vec3 up = camera.GetTransform().Up();
    for (const ParticleSystem* ps : ParticleSystem::Enabled()) {
        if (ps->AliveCount() == 0) continue;
        const int layer = std::clamp(ps->GetSceneObject().Layer, 0, 31);
        if (!(mask & (1u << layer))) continue;
        const Material* mat = ps->Mat ? ps->Mat : &DefaultParticleMaterial();
        if (ParticleBatches.empty() || ParticleBatches.back().Mat != mat)
            ParticleBatches.push_back({mat, static_cast<uint32_t>(ParticleVertices.size()), 0});
        for (const Particle& p : ps->Particles()) {
            const float h = ps->SizeAt(p) * 0.5f;
            if (h <= 0) continue;
            const glm::vec4 c = ps->ColorAt(p);
            const glm::vec3 rx = right * h, uy = up * h;
            const ParticleVertex v0{p.Position - rx - uy, {0, 1}, c}, v1{p.Position + rx - uy, {1, 1}, c};
            const ParticleVertex v2{p.Position + rx + uy, {1, 0}, c}, v3{p.Position - rx + uy, {0, 0}, c};
            ParticleVertices.push_back(v0);
            ParticleVertices.push_back(v1);
            ParticleVertices.push_back(v2);
            ParticleVertices.push_back(v0);
            ParticleVertices.push_back(v2);
            ParticleVertices.push_back(v3);
            ParticleBatches.back().VertexCount += 6;
            Triangles += 2;
        }
    }
    std::erase_if(ParticleBatches, [](const ParticleBatch& b) { return b.VertexCount == 0; });
}

void FramePlan::Emit(std::vector<Item>& items) {
    for (const Item& it : items) {
        const MeshRenderer* r = it.Renderer;
        const Mesh* mesh = r->GetMesh();
        if (Batches.empty() || Batches.back().Key != it.Key) {
            DrawBatch b;
            b.Shader = it.Shader;
            b.MeshData = mesh;
            b.Mat = r->DrawMaterial() ? r->DrawMaterial() : &DefaultMaterial();
            b.Block = r->PropertyBlock();
            b.Key = it.Key;
            b.FirstInstance = static_cast<uint32_t>(Instances.size());
            b.Depth = it.Depth;  // items come nearest first within a batch
            Batches.push_back(b);
        }
        Instances.push_back(
            InstanceData::From(it.Model, r->ResolvedColor(Props::BaseColor), r->ResolvedColor(Props::EmissionColor)));
        ++Batches.back().InstanceCount;
        Triangles += mesh->TriangleCount();
    }
}

}  // namespace engine
