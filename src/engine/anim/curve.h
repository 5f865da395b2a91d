#pragma once
// Animation curves: keyframes with in and out tangents, evaluated as cubic Hermite segments (the
// curve editors designers know). Before the first key and after the last the curve holds the end
// values. Used as easing of tweens and by designer data; an asset type ("AnimationCurve") and also a
// value field, since it reflects its keys.
#include <span>
#include <vector>

#include "engine/core/reflect.h"

namespace engine {

struct Keyframe {
    float Time = 0;
    float Value = 0;
    float InTangent = 0;   // slope arriving at the key
    float OutTangent = 0;  // slope leaving the key
    void Reflect(Reflector& r) {
        r("Time", Time);
        r("Value", Value);
        r("InTangent", InTangent);
        r("OutTangent", OutTangent);
    }
};

class AnimationCurve : public Asset {
public:
    std::vector<Keyframe> Keys;  // sorted by time when loaded

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    void Reflect(Reflector& r) override;

    // An empty curve evaluates to 0; one key is a constant.
    float Evaluate(float time) const;
    bool Empty() const { return Keys.empty(); }

    static AnimationCurve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // Flat tangents at both ends: starts and settles gently.
    static AnimationCurve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
};

}  // namespace engine
