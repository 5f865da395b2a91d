#include "game/core/cylinder_object.h"

#include <cmath>
#include <memory>

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/services.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "game/core/polar.h"

namespace game {
namespace {

// The handle tests false for no entity, a destroyed entity and an entity of a destroyed world alike,
// so a level's objects can go before or after their Game.
void DestroyIfAlive(const ecs::Entity& entity) {
    if (!entity.IsNull() && entity.IsAlive()) entity.Destroy();
}

ecs::World* RegisteredWorld(const engine::SceneObject& object) {
    ecs::World* world = engine::Services::Get<ecs::World>();
    if (!world || !world->IsAlive()) {
        engine::Log::Error("\"{}\": no level world is registered; the object stays without an entity", object.Name);
        return nullptr;
    }
    return world;
}

}  // namespace

const CylinderObject* Helper::PickupOn(const engine::SceneObject& object) {
    if (const Coin* coin = object.GetComponent<Coin>()) return coin;
    return object.GetComponent<Multiplier>();
}

// ---- CylinderObject ----

void CylinderObject::Start() { StartRoutine(CreateEntityNextFrame(), "CreateEntity"); }

engine::Routine CylinderObject::CreateEntityNextFrame() {
    // One frame later the level's Game has made and registered its world, whichever started first.
    co_await engine::NextFrame{};
    if (Entity.IsAlive()) co_return;
    CreateEntity();
}

void CylinderObject::CreateEntity() {
    ecs::World* world = RegisteredWorld(GetSceneObject());
    if (!world) return;
    Entity = world->NewEntity();
    Entity.Get<TransformRef>().value = &GetTransform();
    Entity.Get<Polar>() = Helper::ToPolar(GetTransform().Position());
    OnCreateEntity();
}

void CylinderObject::OnDestroy() { DestroyIfAlive(Entity); }

void CylinderObject::SnapToCylinderSurface() { Helper::SnapToGrid(GetTransform()); }

// ---- subclasses ----

void Coin::OnCreateEntity() {
    Entity.Get<CoinRef>().value = this;
    Entity.Get<Gravitable>();
}

void Multiplier::Reflect(engine::Reflector& r) {
    r("Value", Value);
    r("Icon", Icon);
}

void Multiplier::OnCreateEntity() { Entity.Get<MultiplierRef>().value = this; }

void GravitableNonDestroy::OnCreateEntity() { Entity.Get<Gravitable>(); }

void Destroyable::Reflect(engine::Reflector& r) {
    r("Dead", Dead);
    r("Alive", Alive);
    r("Health", Health);
}

void Destroyable::Destroy() {
    if (Dead) Dead->SetActive(true);
    if (Alive) Alive->SetActive(false);
}

void Destroyable::OnCreateEntity() {
    DestroyableRef& ref = Entity.Get<DestroyableRef>();
    ref.value = this;
    ref.Health = Health;
    Entity.Get<game::Health>().value = Health;
}

void Collectable::Reflect(engine::Reflector& r) {
    Destroyable::Reflect(r);
    r("NextItemPoint", NextItemPoint);
    r("Collider", Collider);
    r("Renderers", Renderers);
    r("Faces", Faces);
}

namespace {

// What a cube renderer without a material draws its pictures over: the plain "lit" look.
std::unique_ptr<engine::Material>& PlainCubeMaterial() {
    static std::unique_ptr<engine::Material> plain;
    if (!plain) plain = std::make_unique<engine::Material>("lit");
    return plain;
}
[[maybe_unused]] const bool kPlainCubeReset =
    engine::ProcessState::Register("plain cube material", [] { PlainCubeMaterial().reset(); });

}  // namespace

void Collectable::OnCreateEntity() {
    Destroyable::OnCreateEntity();
    // Each renderer shows a picture through the variant of its material for that picture: a hit
    // then switches materials, and the cubes that show one picture share one material.
    std::vector<const engine::Image*> pictures;
    for (const engine::Asset* asset : Faces) {
        const auto* picture = dynamic_cast<const engine::ImageSource*>(asset);
        pictures.push_back(picture ? picture->GetImage() : nullptr);
    }
    CubeFaces& faces = Entity.Get<CubeFaces>();
    for (const auto& ref : Renderers) {
        engine::MeshRenderer* renderer = ref.Get();
        if (!renderer) continue;
        engine::Material& base = renderer->SharedMaterial() ? *renderer->SharedMaterial() : *PlainCubeMaterial();
        const auto looks = base.WithTextures(engine::Props::BaseMap, pictures);
        faces.Renderers.push_back({renderer, looks});
        // Every renderer shows the first picture.
        if (!looks.empty() && looks.front()) renderer->SetSharedMaterial(looks.front());
    }
    // A cube without pictures keeps the look of its material rather than indexing an empty list.
    if (pictures.empty() || !pictures.front())
        engine::Log::Warning("Collectable \"{}\": no picture in Faces", GetSceneObject().Name);
    Entity.Get<CollectableRef>().value = this;
    Entity.Get<Gravitable>();
    Entity.Get<TransformRef>().value = &GetTransform();
    Entity.Get<Polar>() = Helper::ToPolar(GetTransform().Position());
}

void ObstacleView::OnCreateEntity() {
    Destroyable::OnCreateEntity();
    Entity.Get<ObstacleRef>().value = this;
}

void Enemy::Reflect(engine::Reflector& r) {
    Destroyable::Reflect(r);
    r("Rigidbody", Rigidbody);
    r("Detector", Detector);
    r("Radius", Radius);
}

void Enemy::Destroy() {
    if (engine::Rigidbody* body = Rigidbody.Get()) {
        body->IsKinematic = false;
        body->UseGravity = true;
        body->AddForce(glm::vec3(0, 0, KnockBack), engine::ForceMode::Impulse);
    }
    if (Detector) Detector->SetActive(false);
}

void Enemy::OnCreateEntity() {
    Destroyable::OnCreateEntity();
    Entity.Get<EnemyRef>().value = this;
}

void Tnt::Reflect(engine::Reflector& r) {
    Destroyable::Reflect(r);
    r("Radius", Radius);
}

void Tnt::OnCreateEntity() {
    Destroyable::OnCreateEntity();
    Entity.Get<TntRef>().value = this;
    Entity.Get<Gravitable>();
}

// ---- SyncToPlayer ----

void SyncToPlayer::Start() { StartRoutine(CreateEntityNextFrame(), "CreateEntity"); }

engine::Routine SyncToPlayer::CreateEntityNextFrame() {
    co_await engine::NextFrame{};
    ecs::World* world = RegisteredWorld(GetSceneObject());
    if (!world) co_return;
    Entity = world->NewEntity();
    Entity.Get<TransformRef>().value = &GetTransform();
    Entity.Get<SyncToPlayerRotation>();
}

void SyncToPlayer::OnDestroy() { DestroyIfAlive(Entity); }

// ---- PlayerView ----

void PlayerView::Reflect(engine::Reflector& r) {
    r("Skin", Skin);
    r("Animation", Animation);
    r("ShootPoint", ShootPoint);
    r("Icon", Icon);
    r("Guns", Guns);
}

void PlayerView::HideGuns() {
    for (const auto& gun : Guns)
        if (gun) gun->SetActive(false);
}

}  // namespace game
