#include "game/finale/final_stairs.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "ecs/world.h"
#include "engine/anim/tween.h"
#include "engine/core/build_flags.h"
#include "engine/core/log.h"
#include "engine/core/object_tree.h"
#include "game/core/camera_staff.h"
#include "game/core/cylinder_object.h"
#include "game/finale/final_award.h"
#include "game/finale/final_cube.h"

namespace game {

namespace Helper {

int FinalStairCount(int kills) { return std::clamp(kills / 2, 0, MaxFinalStairs); }

int FinalAwardIndex(int kills, int zoneCount) {
    if (zoneCount <= 0) return 0;
    return std::clamp(kills / 10, 0, zoneCount - 1);
}

int AwardedMoney(int money, float award) {
    // The default rounding mode rounds halves to even; rint honours it.
    const double total = static_cast<double>(money) + std::rint(static_cast<double>(award) * money);
    return static_cast<int>(std::clamp(total, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace Helper

namespace {

// Shared by the stairs' start callbacks of one finale: the number the kill counter shows and what
// each stair takes off it.
struct Countdown {
    float Amount = 0;
    float Step = 0;
};

// The angle of a rotation about the Z axis, in degrees: the character's rotation is a pure turn about
// the axis, so this is how far round the cylinder it stands from the top.
float ZDegrees(const glm::quat& q) {
    return glm::degrees(std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.y * q.y + q.z * q.z)));
}

}  // namespace

// ---- CreateFinalAwardSystem ----

void CreateFinalAwardSystem::Run() {
    if (_events->GetEntitiesCount() == 0) return;
    Build();
    for (auto i : *_events) _events->GetEntity(i).Destroy();
}

void CreateFinalAwardSystem::Build() {
    PlayerView* player = _gameData->Player.Get();
    engine::Transform* finalPoint = _gameData->FinalPoint.Get();
    if (!player || !finalPoint) {
        engine::Log::Error("CreateFinalAwardSystem: {}", player ? "the level has no final point" : "no character");
        return;
    }
    const glm::quat rotation = player->GetTransform().Rotation();
    const glm::vec3 point = finalPoint->Position();

    FinalAward* award = nullptr;
    if (const engine::Template* t = _configuration->FinalAward; t && t->Root) {
        engine::SceneObject& copy = engine::Instantiate(*t, point + glm::vec3(0, 0, 5), rotation);
        award = copy.GetComponent<FinalAward>();
        if (!award)
            engine::Log::Error("CreateFinalAwardSystem: the award template \"{}\" has no FinalAward", copy.Name);
    }
    _gameData->FinalAward = award;
    if (award) {
        if (engine::TimelinePlayer* appear = award->StartAnimation.Get()) appear->Play();
        award->Repaint();
    }

    if (_configuration->TestStartCube > 0 && engine::IsDevelopmentBuild())
        _gameData->KilledCubes = _configuration->TestStartCube;
    const int kills = _gameData->KilledCubes;
    const int stairs = Helper::FinalStairCount(kills);
    auto countdown = std::make_shared<Countdown>();
    countdown->Amount = static_cast<float>(kills);
    countdown->Step = stairs > 0 ? static_cast<float>(kills) / static_cast<float>(stairs) : 0;
    _display->ShowKilledCubes(kills);

    // The staircase stands where the character runs: each stair turned round the axis to its angle.
    const glm::quat turn = glm::angleAxis(glm::radians(ZDegrees(rotation)), glm::vec3(0, 0, 1));
    RunDisplay* display = _display;
    const auto onStart = [countdown, display] {
        countdown->Amount -= countdown->Step;
        display->ShowKilledCubes(static_cast<int>(std::lround(countdown->Amount)));
    };
    glm::vec3 last = point;
    const engine::Template* cube = _configuration->FinalCubeTemplate;
    for (int i = 0; i < stairs && cube && cube->Root; ++i) {
        const glm::vec3 at = point + glm::vec3(0, _configuration->FinalStairYOffset * i + 2, i + 0.5f);
        last = at;
        engine::SceneObject& copy = engine::Instantiate(*cube, turn * at, turn);
        if (FinalCube* stair = copy.GetComponent<FinalCube>())
            stair->StartAnimation(_configuration->FinalStairDelayBetweenCubesSpawn * i * 0.5f, onStart);
    }
    const int zones = award ? award->ZoneCount() : 0;
    _gameData->AwardIndex = Helper::FinalAwardIndex(kills, zones);
    _gameData->LastCubePosition = last;
}

// ---- StopWhenReachLastCubeSystem ----

void StopWhenReachLastCubeSystem::Run() {
    if (_gameData->State != States::FinalAnimation) return;
    for (auto i : *_player) {
        PlayerView* view = _player->Get1(i).view.Get();
        if (!view || view->GetTransform().Position().z <= _gameData->LastCubePosition.z) continue;
        Jump(_player->GetEntity(i), *view);
    }
}

void StopWhenReachLastCubeSystem::Jump(const ecs::Entity& entity, PlayerView& player) {
    if (CameraStaff* staff = _gameData->CameraStaff.Get())
        if (engine::TimelinePlayer* finale = staff->FinalCameraAnimaton.Get()) finale->Play();
    entity.Del<Moving>();
    if (AnimationData* animation = player.Animation.Get()) {
        // It runs no more: the jump's landing settles into a stand, not into running in mid-air.
        animation->SetRunning(false);
        animation->PlayJump(_configuration->JumpDuration);
    }
    entity.Del<Gravitable>();
    entity.Del<Polar>();
    player.HideGuns();

    FinalAward* award = _gameData->FinalAward.Get();
    const int index = _gameData->AwardIndex;
    engine::SceneObject* skin = player.Skin.Get();
    if (!award || index >= award->ZoneCount() || !skin) {
        // Without an award to land on the run still ends as won, with the money it has.
        engine::Log::Error("StopWhenReachLastCubeSystem: {}",
                           skin ? "no award zone to land on" : "the character has no Skin");
        _world->NewEntity().Get<ChangeStateEvent>().value = States::Win;
        return;
    }
    const Zone* zone = award->Zones[index].Get();
    const engine::Transform* landing = zone ? zone->FinalPoint.Get() : nullptr;
    engine::Transform& figure = skin->GetTransform();
    // The figure moves in its parent's space (the character's root, which now stays where it is).
    const engine::Transform& space = figure.Parent() ? *figure.Parent() : player.GetTransform();
    const glm::vec3 target = landing ? space.InverseTransformPoint(landing->Position()) : figure.LocalPosition();
    const engine::Transform& body = player.GetTransform();
    const float height = space.InverseTransformPoint(body.Position() + body.Up() * 5.0f).y;

    GameData* gameData = _gameData;
    ecs::World* world = _world;
    const float multiplier = award->ZoneInfos[index].Award;
    engine::Tween::LocalJump(figure, target, height, 1, _configuration->JumpDuration, [gameData, world, multiplier] {
        gameData->Money = Helper::AwardedMoney(gameData->Money, multiplier);
        world->NewEntity().Get<ChangeStateEvent>().value = States::Win;
    });
}

}  // namespace game
