#include "fixture_scene.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace fixture {

namespace {

using engine::Image;
using engine::Material;
using engine::MeshRenderer;

glm::u8vec4 Bytes(const glm::vec4& c) {
    return {static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
            static_cast<uint8_t>(c.b * 255 + 0.5f), 255};
}

// An 8x8 face in the pixel-art style of the game's pictures: a dark frame, a filled middle, two eyes
// and a smile. The 2x2 middle (rows and columns 3..4) is always the fill colour.
std::shared_ptr<Image> Face(const glm::vec4& fill, const glm::vec4& frame) {
    auto img = std::make_shared<Image>();
    img->Resize(8, 8);
    img->Filter = engine::TextureFilter::Nearest;
    const glm::vec4 ink(0.16f, 0.12f, 0.22f, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            const bool eye = y == 2 && (x == 2 || x == 5);
            const bool smile = (y == 5 && x >= 2 && x <= 5) || (y == 4 && (x == 1 || x == 6));
            img->Set(x, y, Bytes(edge ? frame : (eye || smile) ? ink : fill));
        }
    return img;
}

engine::SceneObject& Object(const char* name, const glm::vec3& position, const glm::quat& rotation = {1, 0, 0, 0},
                            const glm::vec3& scale = glm::vec3(1)) {
    auto& o = engine::Runtime::Get().ActiveScene().CreateObject(name);
    o.GetTransform().SetLocalPosition(position);
    o.GetTransform().SetLocalRotation(rotation);
    o.GetTransform().SetLocalScale(scale);
    return o;
}

MeshRenderer& Renderer(engine::SceneObject& o, const char* mesh, Material* m) {
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMesh(std::string(mesh));
    r.SetSharedMaterial(m);
    return r;
}

// Rotation that puts an object on the cylinder's surface at `angleDegrees` (from +X towards +Y) with
// its up axis pointing away from the axis and its forward along +Z.
glm::quat OnSurface(float angleDegrees) {
    return glm::angleAxis(glm::radians(angleDegrees - 90.0f), glm::vec3(0, 0, 1));
}

glm::vec3 SurfacePoint(float angleDegrees, float radius, float z) {
    const float a = glm::radians(angleDegrees);
    return {std::cos(a) * radius, std::sin(a) * radius, z};
}

}  // namespace

std::unique_ptr<Scene> Build() {
    auto s = std::make_unique<Scene>();
    auto material = [&](const char* shader) {
        s->Materials.push_back(std::make_unique<Material>(shader));
        return s->Materials.back().get();
    };

    // Camera behind and above the runner, looking down the track.
    auto& camObject = Object("Main Camera", {0, 7.2f, -7.5f});
    camObject.Tag = "MainCamera";
    camObject.GetTransform().LookAt({0, 3.0f, 9.0f});
    s->Camera = &camObject.AddComponent<engine::Camera>();
    s->Camera->FieldOfView = 60;
    s->Camera->FarClip = 70;
    s->Camera->FogStart = 0.35f;
    s->Camera->FogColor = {0.80f, 0.90f, 1.0f, 1.0f};
    s->Camera->ClearColor = {0.62f, 0.82f, 1.0f, 1.0f};

    // Sky backdrop hung inside the far clip and sized to cover the view, flat in Z as the game does.
    auto* sky = material("sky");
    const glm::vec4 horizon(0.70f, 0.86f, 1.0f, 1);
    auto gradient = std::make_shared<Image>(
        engine::MakeVerticalGradient({0.36f, 0.66f, 1.0f, 1}, {1.0f, 0.90f, 0.84f, 1}, 128, &horizon));
    s->Pictures.push_back(gradient);
    sky->SetTexture(engine::Props::BaseMap, std::shared_ptr<const Image>(gradient));
    {
        auto& o = Object("Backdrop", {}, {1, 0, 0, 0});
        o.GetTransform().SetParent(&camObject.GetTransform(), false);
        const float d = s->Camera->FarClip - 1;
        const float h = 2 * d * std::tan(glm::radians(s->Camera->FieldOfView) * 0.5f);
        const float side = std::max(h * s->Camera->Aspect(), h);
        o.GetTransform().SetLocalPosition({0, 0, d});
        o.GetTransform().SetLocalScale({side, side, 0});
        s->Backdrop = &Renderer(o, "backdrop", sky);
    }

    // A warm sun from the front left, with cool sky light and a lilac bounce from below.
    {
        auto& o = Object("Sun", {});
        o.GetTransform().SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0.45f, -0.75f, 0.5f)), {0, 1, 0}));
        s->Sun = &o.AddComponent<engine::Light>();
        s->Sun->Color = {1.0f, 0.80f, 0.58f, 1};
        s->Sun->Intensity = 0.85f;
        s->Sun->AmbientSky = {0.40f, 0.46f, 0.62f, 1};
        s->Sun->AmbientGround = {0.36f, 0.30f, 0.42f, 1};
    }

    // Water far below, and the cylinder track along Z.
    auto* water = material("water");
    water->SetColor(engine::Props::BaseColor, {0.20f, 0.62f, 0.95f, 0.92f});
    water->SetColor(engine::Props::HorizonColor, {0.85f, 0.95f, 1.0f, 0.8f});
    water->SetFloat(engine::Props::Smoothness, 0.8f);
    Renderer(Object("Water", {0, -3.0f, 40}, {1, 0, 0, 0}, {160, 1, 160}), "plane", water);

    auto* track = material("lit");
    track->SetColor(engine::Props::BaseColor, {0.72f, 0.56f, 1.0f, 1});
    track->SetColor(engine::Props::RimColor, {1.0f, 0.9f, 1.0f, 0.45f});
    track->SetFloat(engine::Props::Smoothness, 0.35f);
    s->Cylinder = &Renderer(Object("Cylinder", {0, 0, 50}, {1, 0, 0, 0}, {6, 6, 120}), "cylinder", track);

    // The row of picture cubes standing on the surface.
    const glm::vec4 fills[] = {{1.0f, 0.82f, 0.18f, 1},
                               {1.0f, 0.35f, 0.42f, 1},
                               {0.30f, 0.88f, 0.55f, 1},
                               {1.0f, 0.82f, 0.18f, 1},
                               {0.35f, 0.62f, 1.0f, 1}};
    const glm::vec4 frame(1, 1, 1, 1);
    Material* faceMaterials[3] = {};
    for (int i = 0; i < 5; ++i) {
        const int kind = i == 3 ? 0 : (i == 4 ? 2 : i);  // cubes 0 and 3 share a picture: one instanced draw
        const glm::vec4 fill = i == 4 ? fills[4] : fills[kind];
        Material*& m = faceMaterials[kind];
        if (!m || i == 4) {
            m = material("lit");
            auto face = Face(fill, frame);
            s->Pictures.push_back(face);
            m->SetTexture(engine::Props::BaseMap, std::shared_ptr<const Image>(face));
            m->SetColor(engine::Props::RimColor, {1, 1, 1, 0.3f});
        }
        const float angle = 90.0f + (static_cast<float>(i) - 2.0f) * 19.0f;
        auto& o = Object("Cube", SurfacePoint(angle, 3.5f, 5.0f), OnSurface(angle));
        s->Cubes.push_back(&Renderer(o, "box", m));
        s->CubeFill.push_back(fill);
    }

    // Coins further on, and a gate.
    auto* gold = material("lit");
    gold->SetColor(engine::Props::BaseColor, {1.0f, 0.78f, 0.16f, 1});
    gold->SetColor(engine::Props::EmissionColor, {0.20f, 0.12f, 0.0f, 1});
    gold->SetFloat(engine::Props::Smoothness, 0.9f);
    for (int i = 0; i < 4; ++i) {
        const float angle = 90.0f + (i % 2 ? 14.0f : -14.0f);
        // Turned a little, as the spinning coins of a run are caught mid-turn.
        const glm::quat spin = glm::angleAxis(glm::radians(i % 2 ? -35.0f : 35.0f), glm::vec3(0, 1, 0));
        Renderer(Object("Coin", SurfacePoint(angle, 3.75f, 11.0f + static_cast<float>(i) * 2.5f),
                        OnSurface(angle) * spin, glm::vec3(0.9f)),
                 "coin", gold);
    }
    auto* gate = material("lit");
    gate->SetColor(engine::Props::BaseColor, {0.25f, 0.85f, 0.80f, 1});
    Renderer(Object("Gate", SurfacePoint(90, 3.0f, 24), OnSurface(90), {3.2f, 1.6f, 1}), "gate", gate);

    // A white ball beside the track shows the sun's colour.
    auto* white = material("lit");
    white->SetFloat(engine::Props::Smoothness, 0.2f);
    s->Ball = &Renderer(Object("Ball", {-2.6f, 4.6f, 2.0f}, {1, 0, 0, 0}, glm::vec3(1.1f)), "sphere", white);

    // A sparkle burst above the cubes.
    {
        auto& o = Object("Sparkle", {1.2f, 5.6f, 3.0f});
        auto* sparkle = material("particle");
        auto& ps = o.AddComponent<engine::ParticleSystem>();
        ps.Mat = sparkle;
        ps.Count = 36;
        ps.Speed = 4.0f;
        ps.Drag = 1.5f;
        ps.Gravity = {0, -2.0f, 0};
        ps.Lifetime = 1.5f;
        ps.StartSize = 0.32f;
        ps.EndSize = 0.08f;
        ps.StartColor = {1.0f, 0.85f, 0.35f, 0.85f};
        ps.EndColor = {1.0f, 0.45f, 0.20f, 0};
        s->Burst = &ps;
    }
    return s;
}

glm::vec3 FrontFaceCentre(const MeshRenderer& cube) {
    const engine::Transform& t = cube.GetTransform();
    return t.TransformPoint({0, 0, -0.5f});
}

}  // namespace fixture
