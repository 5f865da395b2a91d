// Desktop back end of the safe area: a window on a desktop has no notch or gesture bar.
#include "engine/ui/safe_area.h"

namespace engine {

glm::vec4 PlatformSafeAreaInsets() { return glm::vec4(0); }

}  // namespace engine
