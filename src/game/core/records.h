#pragma once
// Small value records shared by several screens and the finale. Designer data sets them inside other
// assets, so each reflects its fields.
#include <glm/vec4.hpp>

#include "engine/anim/curve.h"
#include "engine/core/reflect.h"
#include "game/core/enums.h"

namespace game {

// One prize of a prize chest: a coin amount, or the index of the character or colour scheme won.
struct ChestAward {
    game::ChestAwardType ChestAwardType = game::ChestAwardType::None;
    int Amount = 0;

    void Reflect(engine::Reflector& r) {
        r("ChestAwardType", ChestAwardType);
        r("Amount", Amount);
    }
};

// A button's punch animation.
struct TweenParameters {
    float Value = 0;
    float Duration = 0;  // seconds
    engine::AnimationCurve Curve;
    float Delay = 0;  // seconds

    void Reflect(engine::Reflector& r) {
        r("Value", Value);
        r("Duration", Duration);
        r("Curve", Curve);
        r("Delay", Delay);
    }
};

// One award zone of the finale; FinalAward names it FinalAward::ZoneInfo.
struct FinalAwardZoneInfo {
    glm::vec4 Color{1, 1, 1, 1};
    float Award = 0;  // the fraction of the run's coins added when the climb ends in this zone

    void Reflect(engine::Reflector& r) {
        r("Color", Color);
        r("Award", Award);
    }
};

}  // namespace game
