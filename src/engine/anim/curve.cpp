/*
 * Evaluates keyframe curves by finding the two keys around a time and blending their values and
 * slopes. The constructor and loading both sort the keys, which the bisection in Evaluate relies
 * on, so code that edits Keys directly must keep that order.
 */
#include "engine/anim/curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : Keys(std::move(keys)) {
    std::stable_sort(Keys.begin(), Keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.Time < b.Time; });
}

void AnimationCurve::Reflect(Reflector& r) {
    r("Keys", Keys);
    // Evaluation bisects, so keys must be in time order whatever order the designer typed.
    if (r.IsLoading())
        std::stable_sort(Keys.begin(), Keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.Time < b.Time; });
}

float AnimationCurve::Evaluate(float time) const {
    if (Keys.empty()) return 0;
    if (time <= Keys.front().Time) return Keys.front().Value;
    if (time >= Keys.back().Time) return Keys.back().Value;
    // The end checks above leave a time strictly between the first and last key, so hi is a real
    // key and hi - 1 exists.
    auto hi = std::upper_bound(Keys.begin(), Keys.end(), time, [](float t, const Keyframe& k) { return t < k.Time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float dt = b.Time - a.Time;
    if (dt <= 0) return b.Value;
    const float u = (time - a.Time) / dt;
    const float u2 = u * u, u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    // Tangents are slopes per unit of time while u runs from 0 to 1, hence the factor dt.
    // EaseInOut from 0 to 1 at time 0.25 has flat tangents, so only h01 = 0.15625 remains.
    return h00 * a.Value + h10 * dt * a.OutTangent + h01 * b.Value + h11 * dt * b.InTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

}  // namespace engine
