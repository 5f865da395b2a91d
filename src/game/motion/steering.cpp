#include "game/motion/steering.h"

#include <cmath>

#include "engine/audio/audio_module.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/core/balance_asset.h"
#include "game/core/configuration.h"
#include "game/core/game_data.h"
#include "game/core/tutorial_view.h"
#include "sdk/haptic.h"

namespace game {
namespace Helper {

bool PastDeadBand(float dragPixels, int threshold) { return std::abs(dragPixels) > static_cast<float>(threshold); }

float SteeringOffset(float dragPixels, int threshold, float screenWidth, float sensitivity, bool invert) {
    if (!PastDeadBand(dragPixels, threshold)) return 0;
    // A window reported with no width (minimised, not yet sized) has no drag to measure against.
    if (!(screenWidth > 0)) return 0;
    const float offset = dragPixels / screenWidth * sensitivity;
    return invert ? -offset : offset;
}

float SteeringDrag(float offsetDegrees, int threshold, float screenWidth, float sensitivity, bool invert) {
    if (!(screenWidth > 0) || !(sensitivity > 0)) return 0;
    const float band = static_cast<float>(threshold) / screenWidth * sensitivity;  // degrees
    float offset = offsetDegrees;
    if (std::abs(offset) <= band)
        offset = std::abs(offset) < band / 2 ? 0.0f : std::copysign(band * 1.05f + 0.05f, offset);
    const float drag = offset / sensitivity * screenWidth;
    return invert ? -drag : drag;
}

}  // namespace Helper

void ControlSystem::Arm(Controllable& control, float angle, const glm::vec3& pointer) {
    if (!_player->IsEmpty()) {
        const ecs::Entity player = _player->GetEntity(0);
        const int level = player.Has<PlayerBalance>() ? player.Get<PlayerBalance>().RateOfFire : 0;
        // One full interval already waited, so the shooting system fires in this same frame.
        player.Get<Shooting>().TimeFromLastShoot =
            Helper::ShotInterval(BalanceAsset::ValueOf(_configuration->RateOfFireBalance, level));
    }
    _startTouchPosition = pointer;
    control.StartAngle = angle;
    control.Diff = 0;
}

void ControlSystem::RefusedSound() {
    const double now = engine::Time::RealSinceStartup();
    if (_refusedSoundAt >= 0 && now - _refusedSoundAt < RefusedSoundGap) return;
    _refusedSoundAt = now;
    // Straight to the audio module, which plays nothing while the sound switch is off (global volume
    // 0); the screens' own source is not within reach of the motion systems.
    engine::AudioModule* audio = engine::AudioModule::Current();
    if (audio && _configuration->SteerRefusedSound) audio->Play(*_configuration->SteerRefusedSound, 1);
}

void ControlSystem::Run() {
    if (_gameData->State != States::Playing) return;
    const glm::vec2 mouse = engine::Input::MousePosition();
    const glm::vec3 pointer(mouse.x, mouse.y, 0);
    TutorialView* tutorial = _gameData->Tutorial.Get();

    // A finger that went down on a screen control is the control's: it neither steers nor shoots.
    const bool onControl = engine::Input::IsPressOnControl();
    const bool pressed = !onControl && engine::Input::GetMouseButtonDown(0);
    const bool held = !onControl && engine::Input::GetMouseButton(0);

    for (auto i : *_filter) {
        Controllable& control = _filter->Get1(i);
        const float angle = _filter->Get2(i).Angle;  // as RotationSystem left it last frame

        if (pressed) {
            Arm(control, angle, pointer);
            continue;
        }
        if (!held) {
            if (!_player->IsEmpty()) _player->GetEntity(0).Del<Shooting>();
            if (tutorial) {
                const double sinceStart = engine::Time::RealSinceStartup() - _gameData->StartTime;
                tutorial->Show(sinceStart < tutorial->ShowInterval);
            }
            control.StartAngle = angle;
            control.Diff = 0;
            _startTouchPosition.reset();
            continue;
        }

        if (tutorial) tutorial->Show(false);
        if (!_startTouchPosition) {
            Arm(control, angle, pointer);
            continue;
        }
        const float drag = pointer.x - _startTouchPosition->x;
        if (!Helper::PastDeadBand(drag, _configuration->ControlThreshold)) {
            control.Diff = 0;
        } else if (_gameData->CanRotate) {
            control.Diff = Helper::SteeringOffset(drag, _configuration->ControlThreshold,
                                                  static_cast<float>(engine::Input::ScreenSize().x),
                                                  _configuration->RotationSensitivity, _gameData->InvertControl);
        } else {
            // A wall at the side: refuse, and anchor again from where finger and character are now.
            sdk::Haptic::Do();
            RefusedSound();
            control.StartAngle = angle;
            control.Diff = 0;
            _startTouchPosition.reset();
        }
    }
}

void RotationSystem::Run() {
    if (_gameData->State != States::Playing) return;
    for (auto i : *_filter) {
        const Controllable& control = _filter->Get1(i);
        _filter->Get2(i).Angle = std::fmod(control.StartAngle + control.Diff, 360.0f);
    }
}

void MovingSystem::Run() {
    const float step = _configuration->Speed * engine::Time::Delta();
    for (auto i : *_filter) _filter->Get2(i).Z += step;
}

}  // namespace game
