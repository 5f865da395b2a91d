/*
 * Implements the scene components that rendering reads: mesh renderers, cameras and lights. Each
 * kind keeps its enabled instances in one function-local static list, which OnEnable joins and
 * OnDisable or the destructor leaves; _listIndex remembers the component's slot there.
 * Camera::Main, Camera::DrawOrder and Light::Main choose from these lists. Camera's view and
 * projection matrices feed its point and ray conversions, and its pixel size is a static shared by
 * every camera, which a registered callback at the end restores.
 */
#include "engine/render/components.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/time.h"
#include "engine/render/draw2d.h"

namespace engine {

// ---- MeshRenderer ----

EnabledList<MeshRenderer>& MeshRenderer::List() {
    static EnabledList<MeshRenderer> list;
    return list;
}

// Covers destruction while still enabled, which would leave a dangling pointer in the list. After
// OnDisable the index is already kNone, so this does nothing.
MeshRenderer::~MeshRenderer() { List().Remove(this, _listIndex, false); }

void MeshRenderer::Reflect(Reflector& r) {
    r("Mesh", MeshName);
    r("Material", Mat);
}

void MeshRenderer::Awake() {
    // A mesh set in code before Awake wins over the name, and an empty name is accepted silently.
    if (!_mesh && !MeshName.empty() && !SetMesh(MeshName))
        Log::Warning("MeshRenderer on \"{}\": no mesh named \"{}\"", GetSceneObject().Name, MeshName);
}

void MeshRenderer::OnEnable() { List().Add(this, _listIndex); }
void MeshRenderer::OnDisable() { List().Remove(this, _listIndex, false); }

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    // A null mesh leaves MeshName as it was.
    if (_mesh) {
        MeshName = _mesh->Name;
        if (_mesh->BoundsRadius() <= 0.0f) _mesh->RecalculateBounds();
    }
}

bool MeshRenderer::SetMesh(const std::string& name) {
    auto mesh = Meshes::GetShared(name);
    // An unknown name also drops the previous mesh, while MeshName still records what was asked
    // for.
    _mesh = mesh;
    MeshName = name;
    return mesh != nullptr;
}

engine::Material& MeshRenderer::Material() {
    // The returned reference lasts until SetSharedMaterial resets the copy.
    if (!_own) _own = Mat ? std::make_unique<engine::Material>(*Mat) : std::make_unique<engine::Material>("lit");
    return *_own;
}

glm::vec4 MeshRenderer::ResolvedColor(int id) const {
    // A block entry of another kind is ignored, and the material answers instead.
    if (_hasBlock)
        if (const MaterialProperty* p = _block.Find(id); p && p->Kind == PropertyKind::Color) return p->Value;
    if (const engine::Material* m = DrawMaterial()) return m->GetColor(id);
    return engine::Material::DefaultColor(id);
}

const Image* MeshRenderer::ResolvedTexture(int id) const {
    // A texture entry in the block wins even when its pointer is null.
    if (_hasBlock)
        if (const MaterialProperty* p = _block.Find(id); p && p->Kind == PropertyKind::Texture) return p->Texture;
    if (const engine::Material* m = DrawMaterial()) return m->GetTexture(id);
    return nullptr;
}

// ---- Camera ----

EnabledList<Camera>& Camera::List() {
    static EnabledList<Camera> list;
    return list;
}

Camera::~Camera() { List().Remove(this, _listIndex, true); }

void Camera::Reflect(Reflector& r) {
    r("FieldOfView", FieldOfView);
    r("NearClip", NearClip);
    r("FarClip", FarClip);
    r("ClearColor", ClearColor);
    r("Depth", Depth);
    r("IsOverlay", IsOverlay);
    r("Overlays", Overlays);
    r("CullingMask", CullingMask);
    r("FogColor", FogColor);
    r("FogStart", FogStart);
}

void Camera::OnEnable() { List().Add(this, _listIndex); }
void Camera::OnDisable() { List().Remove(this, _listIndex, true); }

glm::mat4 Camera::ViewMatrix() const {
    // The transform's axes are left-handed (+Z forward); GL's eye space looks down -Z. Flipping Z
    // keeps +X on the right of the screen. Scale is left out: a camera under a scaled parent still
    // sees the world at its true size.
    const Transform& t = GetTransform();
    // The offset is in camera axes, so it is rotated into the world before being added.
    const glm::vec3 eye = t.Position() + t.Rotation() * ShakeOffset();
    glm::mat4 world = glm::translate(glm::mat4(1.0f), eye) * glm::mat4_cast(t.Rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

void Camera::Shake(float amplitude, float seconds) {
    // An infinite duration would never fade out. A rejected call leaves a running shake alone.
    if (!std::isfinite(amplitude) || !std::isfinite(seconds)) return;
    _shakeAmplitude = std::max(0.0f, amplitude);
    // Zero seconds stops a running shake, because ShakeOffset tests for it before dividing.
    _shakeSeconds = std::max(0.0f, seconds);
    _shakeStart = Time::RealSinceStartup();
}

glm::vec3 Camera::ShakeOffset() const {
    if (_shakeSeconds <= 0) return glm::vec3(0);
    const float t = static_cast<float>(Time::RealSinceStartup() - _shakeStart);
    if (t < 0 || t >= _shakeSeconds) return glm::vec3(0);
    // Two unrelated frequencies, so the eye wanders instead of tracing a line; the square of the
    // time left makes the first swings the big ones and lets it settle softly.
    const float left = 1 - t / _shakeSeconds;
    // With amplitude 0.2 over 0.5 seconds, at 0.25 seconds left is 0.5 and size is 0.05.
    const float size = _shakeAmplitude * left * left;
    return {size * std::sin(t * 71.0f), size * 0.7f * std::sin(t * 53.0f + 1.3f), 0};
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float fov = glm::radians(std::clamp(FieldOfView, 1.0f, 179.0f));
    const float nearClip = std::max(NearClip, 1e-4f);
    // Keeps far beyond near, since equal planes would make the projection divide by zero.
    const float farClip = std::max(FarClip, nearClip * 1.001f);
    // A zero screen height gives an infinite or NaN aspect, which becomes 1 here.
    const float aspect = std::isfinite(Aspect()) && Aspect() > 0 ? Aspect() : 1.0f;
    return glm::perspective(fov, aspect, nearClip, farClip);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = ProjectionMatrix() * eye;
    // A point in the eye's own plane cannot be divided by w, so it reports the screen centre.
    // Points behind the camera do get through, with x and y mirrored and a negative z, so callers
    // need to check z.
    if (std::abs(clip.w) < 1e-8f) return {0.5f, 0.5f, -eye.z};
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -eye.z};
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    glm::mat4 inv = glm::inverse(ViewProjection());
    glm::vec2 ndc = viewport * 2.0f - 1.0f;
    // Unprojects the same spot at both ends of clip depth; the ray therefore starts on the near
    // plane, not at the eye, and follows any shake in the view matrix.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixel) const {
    // Flips y: on a 540 by 960 screen, pixel (135, 240) becomes viewport (0.25, 0.75).
    return ViewportPointToRay({pixel.x / ScreenSize.x, 1.0f - pixel.y / ScreenSize.y});
}

Camera* Camera::Main() {
    Camera* best = nullptr;
    for (Camera* c : List().Items()) {
        if (c->IsOverlay) continue;
        if (c->GetSceneObject().Tag == "MainCamera") return c;
        // The strict comparison lets the camera enabled first win a tie.
        if (!best || c->Depth < best->Depth) best = c;
    }
    return best;
}

void Camera::DrawOrder(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : List().Items())
        if (!c->IsOverlay) out.push_back(c);
    // Insertion sort: stable (cameras of equal depth keep the order they were enabled in), and unlike
    // std::stable_sort it needs no scratch buffer, so a frame allocates nothing.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->Depth < out[j - 1]->Depth; --j) std::swap(out[j], out[j - 1]);
    const size_t bases = out.size();
    // Overlays go right after their base; build the final order in place from the back.
    size_t total = bases;
    // This test must match the one in the fill loop below, or w would not end at exactly zero.
    for (size_t i = 0; i < bases; ++i)
        for (const Ref<Camera>& o : out[i]->Overlays)
            if (Camera* c = o.Get(); c && c->IsOverlay && c->IsActiveAndEnabled()) ++total;
    out.resize(total);
    // Filling from the back never overwrites a base not yet read. With bases A (overlays X, Y) and
    // B (overlay Z), total is 5: Z and B take slots 4 and 3, then Y, X and A take 2, 1 and 0.
    size_t w = total;
    for (size_t i = bases; i-- > 0;) {
        Camera* base = out[i];
        const auto& overlays = base->Overlays;
        for (size_t k = overlays.size(); k-- > 0;)
            if (Camera* c = overlays[k].Get(); c && c->IsOverlay && c->IsActiveAndEnabled()) out[--w] = c;
        out[--w] = base;
    }
}

// ---- Light ----

EnabledList<Light>& Light::List() {
    static EnabledList<Light> list;
    return list;
}

Light::~Light() { List().Remove(this, _listIndex, true); }

void Light::Reflect(Reflector& r) {
    r("Color", Color);
    r("Intensity", Intensity);
    r("AmbientSky", AmbientSky);
    r("AmbientGround", AmbientGround);
}

void Light::OnEnable() { List().Add(this, _listIndex); }
void Light::OnDisable() { List().Remove(this, _listIndex, true); }

glm::vec3 Light::Direction() const { return GetTransform().Forward(); }

Light* Light::Main() {
    auto items = List().Items();
    // Ordered removal keeps the earliest enabled light in front; when it is disabled, the next one
    // takes over.
    return items.empty() ? nullptr : items.front();
}

namespace {
// The constant exists only so that its initializer registers the callback at static
// initialization.
[[maybe_unused]] const bool kReset = ProcessState::Register("render settings", [] {
    // Emptied, keeping the room it was made with.
    ScreenDrawList().CanvasSize = DrawList{}.CanvasSize;
    ScreenDrawList().Clear();
    Camera::ScreenSize = Camera::DefaultScreenSize;
});
}  // namespace

}  // namespace engine
