#include "game/level/level_setup.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "ecs/world.h"
#include "engine/audio/audio_module.h"
#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "game/combat/shooting.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/effect_cache.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"
#include "game/core/tutorial_view.h"
#include "game/finale/final_plane.h"
#include "game/motion/camera_rig.h"
#include "game/services/ads_wrapper.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"

namespace game {
namespace {

// The first component T of a fresh copy of the template, or nullptr (logged) when the template or the
// component is missing. A copy without the component is thrown away again.
template <class T>
T* Copy(const engine::Template* from, const char* what, engine::Transform* parent = nullptr) {
    if (!from || !from->Root) {
        engine::Log::Error("level set-up: Configuration has no {} template", what);
        return nullptr;
    }
    engine::SceneObject& copy = engine::Instantiate(*from->Root, parent);
    T* component = copy.GetComponent<T>();
    if (!component) {
        engine::Log::Error("level set-up: the {} template \"{}\" lacks its component", what, copy.Name);
        engine::Destroy(copy);
    }
    return component;
}

const engine::Image* PictureOf(const engine::Asset* asset) {
    const auto* source = dynamic_cast<const engine::ImageSource*>(asset);
    return source ? source->GetImage() : nullptr;
}

void SetBaseColor(const std::vector<engine::Material*>& materials, const glm::vec4& color) {
    for (engine::Material* material : materials)
        if (material) material->SetColor(engine::Props::BaseColor, color);
}

}  // namespace

namespace Helper {
std::size_t IndexModulo(int value, std::size_t count) {
    // In 64 bits, so that neither a negative index nor the largest int can go wrong.
    const long long n = static_cast<long long>(count);
    return static_cast<std::size_t>(((static_cast<long long>(value) % n) + n) % n);
}
}  // namespace Helper

// ---- InitializeSystem ----

void InitializeSystem::Init() {
    _gameData->CameraStaff = Copy<CameraStaff>(_configuration->CameraStaff, "CameraStaff");
    game::CameraStaff* staff = _gameData->CameraStaff.Get();

    const int character = Progress::CurrentPlayer();
    Progress::Skyboxes().Restore();
    Progress::Players().Restore();
    _gameData->Money = 0;
    _gameData->Level = Progress::CurrentLevel();
    engine::AudioListener::SetVolume(Progress::MusicOn() ? 1.0f : 0.0f);

    if (_gameData->Level == 0) {
        if (TutorialView* tutorial = Copy<TutorialView>(_configuration->Tutorial, "Tutorial")) {
            _gameData->Tutorial = tutorial;
            // The overlay camera draws the hint over the scene only from the main camera's stack.
            if (staff && staff->Camera && tutorial->Camera) staff->Camera->Overlays.push_back(tutorial->Camera);
            tutorial->Show(true);
        }
    }

    _world->NewEntity().Get<SpawnPlayerEvent>().value = character;
    _world->NewEntity().Get<ChangeStateEvent>().value = States::BeforeStart;

    if (_configuration->Preview && _configuration->Preview->Root) {
        engine::SceneObject& preview = engine::Instantiate(*_configuration->Preview->Root);
        preview.SetActive(false);
        _gameData->Preview = &preview;
    }

    if (MenuScreen* menu = _ui->MenuScreen.Get()) menu->UpdateLabels();
    game::GameScreen* run = _ui->GameScreen.Get();
    _ui->ResetRunDisplay(_gameData->Money);
    if (run && run->Multiplier) run->Multiplier->GetSceneObject().SetActive(false);

    MakeBackdrop();

    if (run && run->ProgressRoot) run->ProgressRoot->SetActive(false);
    _gameData->Radius = 3;
    ColourMaterials();

    if (_adsWrapper) {
        _adsWrapper->ShowBanner();
        _adsWrapper->RequestInterstitial();
    }
    _gameData->FinalPoint = _sceneData->FinalPoint;

    // Effects are copied now, while the cover is up: a copy made in the middle of a run is a hitch.
    for (const engine::Template* effect :
         {_configuration->CollectCoinEffect, _configuration->CollectMultiplierEffect, _configuration->SplashEffect,
          _configuration->TntExplosionEffect, _configuration->BulletAutoDestroy, _configuration->BulletHit1,
          _configuration->BulletHit2, _configuration->FinalCubeEffect})
        Helper::PrewarmCached(effect, _configuration->PrewarmedEffects);
}

void InitializeSystem::MakeBackdrop() {
    game::CameraStaff* staff = _gameData->CameraStaff.Get();
    engine::Camera* camera = staff ? staff->Camera.Get() : nullptr;
    if (!camera) {
        engine::Log::Error("level set-up: no rig camera to hang the backdrop plane under");
        return;
    }
    FinalPlane* plane = Copy<FinalPlane>(_configuration->FinalPlane, "FinalPlane", &camera->GetTransform());
    if (!plane) return;
    if (plane->Skybox) FinalPlane::Scale(*plane->Skybox, *camera);
    // The backdrop follows the level number, not the player's chosen scheme: it cycles level by level.
    const ColorSchemes* schemes = _configuration->ColorSchemes;
    if (!schemes || schemes->Schemes.empty() || !plane->SkyboxRenderer) return;
    const auto& scheme = schemes->Schemes[Helper::IndexModulo(_gameData->Level, schemes->Schemes.size())];
    if (const engine::Image* sky = PictureOf(scheme.Skybox))
        plane->SkyboxRenderer->Material().SetTexture(engine::Props::BaseMap, sky);
}

void InitializeSystem::ColourMaterials() {
    const ColorSchemes* schemes = _configuration->ColorSchemes;
    if (!schemes || schemes->Schemes.empty()) {
        engine::Log::Error("level set-up: Configuration has no colour schemes");
        return;
    }
    const auto& scheme = schemes->Schemes[Helper::IndexModulo(Progress::CurrentSkyboxIndex(), schemes->Schemes.size())];
    // Shared assets: every object drawn with them changes colour.
    SetBaseColor(schemes->CylinderMaterial, scheme.Cyllinder);
    SetBaseColor(schemes->ObstacleMaterial, scheme.Obstacles);
    SetBaseColor(schemes->CubesMaterial, scheme.Cubes);
    SetBaseColor(schemes->TrailMaterial, scheme.Trail);
    SetBaseColor(schemes->WaterMaterial, scheme.Water);
}

// ---- SpawnPlayerSystem ----

void SpawnPlayerSystem::Run() {
    // The walk over the events locks the world, so a character made for an earlier event of this
    // frame is not in the character filter yet: it is kept here and replaced like the others.
    ecs::Entity spawned;
    for (auto i : *_events) {
        game::CameraStaff* staff = _gameData->CameraStaff.Get();
        if (staff && staff->CameraTransform) staff->CameraTransform->SetParent(nullptr, true);
        if (engine::SceneObject* preview = _gameData->Preview.Get()) preview->GetTransform().SetParent(nullptr, false);

        for (auto p : *_players) DestroyCharacter(_players->GetEntity(p));
        DestroyCharacter(spawned);
        spawned = Spawn(_events->Get1(i).value);
        _events->GetEntity(i).Destroy();
    }
    // The bullets the new character can have in flight, made now: its first volleys take parked ones.
    if (spawned.IsAlive())
        if (const PlayerView* view = spawned.Get<PlayerRef>().view.Get()) {
            Helper::PrewarmBullets(*_world, *_configuration, *view, spawned.Get<PlayerBalance>().RateOfFire);
            // Every bullet ends in a puff, a hit or its time run out: on a crowded stretch the whole
            // pool may end within one puff's play, so each puff has as many idle copies as bullets.
            const int bullets = _world->GetFilter<ecs::Inc<Bullet>>().GetEntitiesCount();
            for (const engine::Template* puff :
                 {_configuration->BulletAutoDestroy, _configuration->BulletHit1, _configuration->BulletHit2})
                Helper::PrewarmCached(puff, std::max(bullets, _configuration->PrewarmedEffects));
        }
}

void SpawnPlayerSystem::DestroyCharacter(const ecs::Entity& entity) {
    if (!entity.IsAlive()) return;
    if (entity.Has<PlayerRef>())
        if (PlayerView* view = entity.Get<PlayerRef>().view.Get()) engine::Destroy(view->GetSceneObject());
    entity.Destroy();
}

ecs::Entity SpawnPlayerSystem::Spawn(int characterIndex) {
    const auto& players = _configuration->Players;
    if (players.empty()) {
        engine::Log::Error("SpawnPlayerSystem: Configuration lists no characters");
        return {};
    }
    const engine::Template* character = players[Helper::IndexModulo(characterIndex, players.size())];
    engine::Transform* start = _sceneData->StartPosition.Get();
    if (!character || !character->Root || !start) {
        engine::Log::Error("SpawnPlayerSystem: {}",
                           start ? "the character's template is missing" : "SceneData has no StartPosition");
        return {};
    }
    engine::SceneObject& copy = engine::Instantiate(*character->Root, start->Position(), start->Rotation());
    PlayerView* view = copy.GetComponent<PlayerView>();
    if (!view) {
        engine::Log::Error("SpawnPlayerSystem: the character template \"{}\" has no PlayerView", copy.Name);
        engine::Destroy(copy);
        return {};
    }
    engine::Transform& body = copy.GetTransform();

    ecs::Entity entity = _world->NewEntity();
    entity.Get<PlayerRef>().view = view;
    entity.Get<Gravitable>();
    entity.Get<TransformRef>().value = &body;
    PlayerBalance& balance = entity.Get<PlayerBalance>();
    balance.Damage = Progress::DamageLevel();
    balance.RateOfFire = Progress::RateOfFire();
    view->Entity = entity;
    const glm::vec3 at = start->Position();
    entity.Get<Polar>() = Polar{90, std::abs(at.y), at.z};  // the top of the cylinder

    game::CameraStaff* staff = _gameData->CameraStaff.Get();
    if (staff && staff->CameraTransform) {
        engine::Transform& rig = *staff->CameraTransform;
        rig.SetParent(&body, true);
        const auto* settings = dynamic_cast<const CameraSettings*>(_configuration->CameraSettings);
        if (settings && !settings->Presets.empty()) {
            const CameraDesc& preset = settings->Presets.front();
            _gameData->Preset = &preset;
            rig.SetLocalPositionAndRotation(preset.Offset, glm::quat(glm::radians(preset.Rotation)));
        } else {
            engine::Log::Error("SpawnPlayerSystem: no camera preset in Configuration.CameraSettings");
        }
    }
    if (engine::SceneObject* preview = _gameData->Preview.Get()) {
        preview->GetTransform().SetParent(&body, false);
        preview->GetTransform().SetLocalPosition({0, 0, 0});
    }
    if (_configuration->CubeTrail && _configuration->CubeTrail->Root) {
        engine::SceneObject& trail = engine::Instantiate(*_configuration->CubeTrail->Root, &body);
        trail.SetActive(false);
        _gameData->Trail = &trail;
    }
    _gameData->Player = view;

    if (staff) {
        engine::Transform* skin = view->Skin ? &view->Skin->GetTransform() : nullptr;
        for (const auto& camera : staff->FinalCameras) {
            if (!camera) continue;
            camera->LookAt = skin;
            camera->Follow = skin;
        }
    }
    return entity;
}

}  // namespace game
