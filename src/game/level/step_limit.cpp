/*
 * Divides half of each guarding query's reach by the speed of the motion it guards and keeps the
 * shortest time.
 */
#include "game/level/step_limit.h"

#include <algorithm>

#include "game/core/configuration.h"
#include "game/motion/ground_probe.h"

namespace game {

float Helper::LongestStep(const Configuration& configuration) {
    float longest = 0;
    auto bound = [&longest](float reach, float speed) {
        if (!(reach > 0) || !(speed > 0)) return;
        const float step = reach / speed;
        // While longest is 0 there is no bound yet, and min would keep that 0.
        longest = longest > 0 ? std::min(longest, step) : step;
    };
    bound(configuration.ForwardDistance / 2, configuration.Speed);
    bound((configuration.VerticalDistance + CubeGravitySystem::Lead) / 2, configuration.Gravity);
    return longest;
}

}  // namespace game
