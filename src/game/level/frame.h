#pragma once
#include "ecs/systems.h"

namespace game {

// Adds the level's systems to the frame group, in run order, ending with the one-frame removal of
// HitEvent. The whole frame of the game reads top to bottom in frame.cpp.
void AddFrameSystems(ecs::Systems& systems);

}  // namespace game
