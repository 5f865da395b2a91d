#pragma once
// The scene-facing side of rendering: components that game code puts on scene objects. None of them
// touches GL; the render module reads them each frame, so headless runs and tests use them as they
// are (particles even simulate without a window).
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

// Enabled components of one kind, in enabling order, without any search on removal.
template <class T>
class EnabledList {
public:
    // Room for the few of a kind that come and go in play (particle bursts, the lights and cameras
    // of a level) from the start, so that enabling one does not allocate in the middle of a run.
    EnabledList() { _items.reserve(64); }

    void Add(T* item, size_t& index) {
        if (index != kNone) return;
        index = _items.size();
        _items.push_back(item);
    }
    // keepOrder: cameras of equal depth and lights depend on enabling order; renderers do not, and
    // thousands of them go at a level unload, so they swap the last one in.
    void Remove(T* item, size_t& index, bool keepOrder) {
        if (index == kNone || index >= _items.size() || _items[index] != item) {
            index = kNone;
            return;
        }
        if (keepOrder) {
            for (size_t i = index; i + 1 < _items.size(); ++i) {
                _items[i] = _items[i + 1];
                _items[i]->_listIndex = i;
            }
        } else if (index + 1 < _items.size()) {
            _items[index] = _items.back();
            _items[index]->_listIndex = index;
        }
        _items.pop_back();
        index = kNone;
    }
    std::span<T* const> Items() const { return _items; }
    static constexpr size_t kNone = SIZE_MAX;

private:
    std::vector<T*> _items;
};

// Draws a mesh with a material. The mesh is named in assets ("box", "cylinder", ...) or set in code
// (a dynamic mesh such as a 3D text label; bump its Version after editing it).
class MeshRenderer final : public Behaviour {
public:
    SPINSHOT_COMPONENT(MeshRenderer)
    ~MeshRenderer() override;

    std::string MeshName;             // reflected as "Mesh"
    engine::Material* Mat = nullptr;  // the shared material asset, reflected as "Material"

    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    Mesh* GetMesh() const { return _mesh.get(); }
    void SetMesh(std::shared_ptr<Mesh> mesh);
    // Looks the name up among the built-in and registered meshes; false (and no mesh) when unknown.
    bool SetMesh(const std::string& name);

    // The asset; changing it changes every renderer that shares it and has no copy of its own.
    engine::Material* SharedMaterial() const { return Mat; }
    void SetSharedMaterial(engine::Material* m) {
        Mat = m;
        _own.reset();
    }
    // This renderer's own copy of its material, made on first use; later changes of the shared
    // material no longer reach it. Without a shared material the copy starts from a white "lit".
    engine::Material& Material();
    bool HasOwnMaterial() const { return _own != nullptr; }
    // What is drawn: the own copy if there is one, else the shared material (nullptr: none).
    const engine::Material* DrawMaterial() const { return _own ? _own.get() : Mat; }

    // Values that override the material for this renderer only, without a copy.
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        _block = block;
        _hasBlock = !block.Empty();
    }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = _block; }
    void ClearPropertyBlock() {
        _block.Clear();
        _hasBlock = false;
    }
    const MaterialPropertyBlock* PropertyBlock() const { return _hasBlock ? &_block : nullptr; }

    // The value drawn for a property: block first, then the material, then the shader default.
    glm::vec4 ResolvedColor(int id) const;
    const Image* ResolvedTexture(int id) const;

    static std::span<MeshRenderer* const> Enabled() { return List().Items(); }

private:
    friend class EnabledList<MeshRenderer>;
    static EnabledList<MeshRenderer>& List();
    std::shared_ptr<Mesh> _mesh;
    std::unique_ptr<engine::Material> _own;
    MaterialPropertyBlock _block;
    bool _hasBlock = false;
    size_t _listIndex = EnabledList<MeshRenderer>::kNone;
};

struct Ray {
    glm::vec3 Origin{0};
    glm::vec3 Direction{0, 0, 1};
};

// A perspective camera looking along its transform's forward (+Z), +X to the right of the screen.
// Base cameras draw in order of Depth; each is followed by the overlay cameras in its Overlays list,
// drawn over it after a depth clear (a tutorial hand over the level). An overlay camera that is in
// no base camera's list is not drawn.
class Camera final : public Behaviour {
public:
    SPINSHOT_COMPONENT(Camera)
    ~Camera() override;

    float FieldOfView = 60.0f;  // vertical, degrees
    float NearClip = 0.3f;
    float FarClip = 200.0f;
    glm::vec4 ClearColor{0.55f, 0.80f, 1.0f, 1.0f};
    float Depth = 0.0f;
    bool IsOverlay = false;
    std::vector<Ref<Camera>> Overlays;
    uint32_t CullingMask = 0xffffffffu;  // bit n draws objects on layer n
    // Fog thickens from FogStart (a fraction of FarClip) to the far clip, so distant track fades
    // into the sky instead of being cut off. FogColor's alpha is its strength.
    glm::vec4 FogColor{0.78f, 0.90f, 1.0f, 1.0f};
    float FogStart = 0.45f;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // Width / height of the window's drawable area (set by the render module; 540/960 headless).
    float Aspect() const { return AspectOverride > 0 ? AspectOverride : ScreenSize.x / ScreenSize.y; }
    float AspectOverride = 0.0f;  // > 0 fixes the aspect (tests, render targets)

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }
    // Viewport coordinates: x, y in 0..1 from the bottom left, z the distance along the view axis.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
    // Screen pixels from the top left, as pointers report them.
    Ray ScreenPointToRay(const glm::vec2& pixel) const;

    // The first enabled base camera tagged "MainCamera", else the enabled base camera of lowest Depth.
    static Camera* Main();
    static std::span<Camera* const> Enabled() { return List().Items(); }
    // Base cameras by Depth, each followed by its live, enabled overlays in list order.
    static void DrawOrder(std::vector<Camera*>& out);

    // Shakes the view: the eye swings sideways and up by up to `amplitude` world units, dying away
    // over `seconds` of real time (a hit should still shake while the game clock is slowed). A new
    // shake replaces one still running. Only what is drawn moves: the transform, and everything game
    // code reads from it, stays put.
    void Shake(float amplitude, float seconds);
    // The eye's offset from the transform now, in the camera's own axes; zero when not shaking.
    glm::vec3 ShakeOffset() const;

    // The drawable size in pixels; the render module sets it when its window opens.
    static constexpr glm::vec2 DefaultScreenSize{540.0f, 960.0f};
    static inline glm::vec2 ScreenSize = DefaultScreenSize;

private:
    friend class EnabledList<Camera>;
    static EnabledList<Camera>& List();
    size_t _listIndex = EnabledList<Camera>::kNone;
    float _shakeAmplitude = 0;
    float _shakeSeconds = 0;
    double _shakeStart = 0;
};

// The sun: a directional light shining along its transform's forward, and the sky/ground ambient.
class Light final : public Behaviour {
public:
    SPINSHOT_COMPONENT(Light)
    ~Light() override;

    glm::vec4 Color{1.0f, 0.97f, 0.92f, 1.0f};
    float Intensity = 0.8f;
    glm::vec4 AmbientSky{0.42f, 0.47f, 0.58f, 1.0f};
    glm::vec4 AmbientGround{0.32f, 0.28f, 0.32f, 1.0f};

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    glm::vec3 Direction() const;  // where the light travels
    // The first enabled light; scenes without one are lit by a soft default from above.
    static Light* Main();

private:
    friend class EnabledList<Light>;
    static EnabledList<Light>& List();
    size_t _listIndex = EnabledList<Light>::kNone;
};

}  // namespace engine
