#pragma once
// A stretch of track in code for the contact and combat systems: CoreTest's level state with a
// physics world, sound through the null back end on the screen root's source, the run screen's kill
// counter, effect templates whose copies a test can count, and makers of the things on the track
// built as the shipped templates build them: upright on the cylinder, with the blocking collider on
// the intact look, so that what is destroyed blocks and catches nothing any more.
#include <memory>
#include <string>

#include "engine/audio/audio_module.h"
#include "engine/physics/physics_module.h"
#include "engine/render/image.h"
#include "engine/render/particles.h"
#include "game/core/core_fixture.h"
#include "game/core/polar.h"

namespace track_test {

constexpr int kTrackLayer = 2;  // what the blasts search and the bullets stop at

// A picture for cube faces: one colour.
struct Face final : engine::Asset, engine::ImageSource {
    explicit Face(const glm::vec4& color) : Pixels(engine::MakeSolidImage(color)) {}
    engine::Image Pixels;
    const engine::Image* GetImage() const override { return &Pixels; }
};

// Runs the frame group in its place of a real frame, as the level's Game does.
class FrameGroup final : public engine::Behaviour {
public:
    ecs::Systems* Group = nullptr;
    void Update() override {
        if (Group) Group->Run();
    }
};

class TrackTest : public core_test::CoreTest {
protected:
    // Effect templates: a root that ends itself after 0.1 s, as the shipped effects do.
    TrackTest() {
        for (engine::Template* effect : {&Sparkle, &Flash, &Splash, &Explosion, &Fizzle, &Hit1, &Hit2})
            effect->Root->AddComponent<engine::AutoDeactivate>().After = 0.1f;
    }

    void SetUp() override {
        CoreTest::SetUp();
        _runner = nullptr;
        // A test that starts over within itself makes its modules again: the old ones go first, as
        // each module stands in for the one made before it while it lives.
        audio.reset();
        physics.reset();
        physics = std::make_unique<engine::PhysicsModule>();
        engine::Runtime::Get().AddModule(physics.get());
        audio = engine::AudioModule::Create(true);
        engine::AudioListener::SetVolume(1);  // the sound switch on
        ui->AudioSource = &ui->GetSceneObject().AddComponent<engine::AudioSource>();
        game::GameScreen& run = *ui->GameScreen;
        run.KilledCubes = &Object("RunKills", {}, &run.GetTransform()).AddComponent<engine::Text>();
        for (engine::AudioClip* clip : {&Gem, &CubeBreak, &Shot, &Gate, &Blast, &SplashSound})
            ASSERT_TRUE(clip->Render());

        configuration.CollisionMask = 1u << kTrackLayer;
        configuration.CollectGem = &Gem;
        configuration.CollectCube = &CubeBreak;
        configuration.ShotSound = &Shot;
        configuration.GateSound = &Gate;
        configuration.ExplosionSound = &Blast;
        configuration.SplashSound = &SplashSound;
        configuration.CollectCoinEffect = &Sparkle;
        configuration.CollectMultiplierEffect = &Flash;
        configuration.SplashEffect = &Splash;
        configuration.TntExplosionEffect = &Explosion;
        configuration.BulletAutoDestroy = &Fizzle;
        configuration.BulletHit1 = &Hit1;
        configuration.BulletHit2 = &Hit2;
        gameData.State = game::States::Playing;
        gameData.Radius = 3;
    }

    void TearDown() override {
        CoreTest::TearDown();
        physics.reset();
        audio.reset();
    }

    // An object standing upright on the cylinder at `angle` degrees and depth `z`, `height` above
    // the surface (a cube stacked on another stands 1 up).
    static engine::SceneObject& OnTrack(const std::string& name, float angle, float z, float height = 0) {
        engine::SceneObject& o = Object(name);
        game::Helper::SetFromPolar(o.GetTransform(), game::Polar{angle, 3 + height, z});
        return o;
    }

    // A child at its parent's place, turned as it is.
    static engine::SceneObject& Child(const std::string& name, engine::SceneObject& parent) {
        engine::SceneObject& o = engine::Runtime::Get().ActiveScene().CreateObject(name, &parent.GetTransform());
        o.GetTransform().SetLocalPositionAndRotation({0, 0, 0}, glm::quat(1, 0, 0, 0));
        return o;
    }

    // A destroyable T of `health` whose intact look carries a box collider of `size` (resting on the
    // surface) and whose dead look is hidden; its entity made at once.
    template <class T>
    T& Destroyable(const std::string& name, float angle, float z, float health = 1, glm::vec3 size = {1, 1, 1},
                   float height = 0) {
        engine::SceneObject& o = OnTrack(name, angle, z, height);
        o.Layer = kTrackLayer;
        engine::SceneObject& alive = Child("Alive", o);
        alive.Layer = kTrackLayer;
        auto& box = alive.AddComponent<engine::BoxCollider>();
        box.Size = size;
        box.Center = {0, size.y / 2, 0};
        engine::SceneObject& dead = Child("Dead", o);
        dead.SetActive(false);
        T& d = o.AddComponent<T>();
        d.Health = health;
        d.Alive = &alive;
        d.Dead = &dead;
        return d;
    }

    // A picture cube with a renderer showing the first of `faces` (by default only FaceA).
    game::Collectable& Cube(float angle, float z, std::vector<engine::Asset*> faces = {}, float height = 0) {
        if (faces.empty()) faces = {&FaceA};
        auto& cube = Destroyable<game::Collectable>("Cube", angle, z, 1, {1, 1, 1}, height);
        cube.Renderers.push_back(&Child("Box", *cube.Alive).AddComponent<engine::MeshRenderer>());
        cube.Faces = std::move(faces);
        cube.CreateEntity();
        return cube;
    }

    game::Tnt& Crate(float angle, float z, float radius) {
        auto& crate = Destroyable<game::Tnt>("Crate", angle, z);
        crate.Radius = radius;
        crate.CreateEntity();
        return crate;
    }

    // An enemy on a kinematic body, with its detector (a trigger sphere, as the shipped one).
    game::Enemy& Enemy(float angle, float z, float health = 1) {
        auto& enemy = Destroyable<game::Enemy>("Enemy", angle, z, health);
        auto& body = enemy.GetSceneObject().AddComponent<engine::Rigidbody>();
        body.IsKinematic = true;
        body.UseGravity = false;
        enemy.Rigidbody = &body;
        engine::SceneObject& detector = Child("Detector", enemy.GetSceneObject());
        auto& trigger = detector.AddComponent<engine::SphereCollider>();
        trigger.IsTrigger = true;
        trigger.Radius = 1;
        enemy.Detector = &detector;
        enemy.CreateEntity();
        return enemy;
    }

    // A coin or a multiplier gate with its collider.
    template <class T>
    T& Pickup(const std::string& name, float angle, float z) {
        engine::SceneObject& o = OnTrack(name, angle, z);
        o.Layer = kTrackLayer;
        o.AddComponent<engine::BoxCollider>().Size = {0.8f, 0.8f, 0.4f};
        auto& pickup = o.AddComponent<T>();
        pickup.CreateEntity();
        return pickup;
    }

    // Frames of the whole engine, as a level runs them: the physics steps (contacts recorded), then
    // the frame group among the behaviours' updates, then the end-of-frame destruction.
    void Play(int frames = 1, float dt = 0.02f) {
        if (!_runner) _runner = &Object("FrameGroup").AddComponent<FrameGroup>();
        _runner->Group = systems.get();
        for (int i = 0; i < frames; ++i) engine::Runtime::Get().Frame(dt);
    }

    // Live copies of an effect template in the scene (active ones: those still playing).
    static int Copies(const engine::Template& effect, bool activeOnly = false) {
        int n = 0;
        for (const auto& o : engine::Runtime::Get().ActiveScene().Objects())
            if (o->Name == effect.Root->Name && !o->IsDestroyRequested() && (!activeOnly || o->ActiveSelf())) ++n;
        return n;
    }

    uint64_t Sounds() const { return audio->ShotCount(); }
    std::string KillLabel() const { return ui->GameScreen->KilledCubes->Content; }

    FrameGroup* _runner = nullptr;
    std::unique_ptr<engine::PhysicsModule> physics;
    std::unique_ptr<engine::AudioModule> audio;
    engine::AudioClip Gem, CubeBreak, Shot, Gate, Blast, SplashSound;
    Face FaceA{{1, 0, 0, 1}}, FaceB{{0, 0, 1, 1}};
    engine::Template Sparkle = game_test::MakeTemplate("Sparkle"), Flash = game_test::MakeTemplate("Flash"),
                     Splash = game_test::MakeTemplate("Splash"), Explosion = game_test::MakeTemplate("Explosion"),
                     Fizzle = game_test::MakeTemplate("Fizzle"), Hit1 = game_test::MakeTemplate("Hit1"),
                     Hit2 = game_test::MakeTemplate("Hit2");
};

}  // namespace track_test
