#include "game/services/haptic.h"

namespace game {

bool Haptic::Do() {
    ++_pulses;
    return false;
}

}  // namespace game
