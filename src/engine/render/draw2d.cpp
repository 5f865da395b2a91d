#include "engine/render/draw2d.h"

namespace engine {
DrawList& ScreenDrawList() {
    static DrawList list;
    return list;
}
}  // namespace engine
