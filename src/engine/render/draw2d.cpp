/*
 * Builds the shared screen draw list on first use, its quad storage reserved.
 */
#include "engine/render/draw2d.h"

namespace engine {
DrawList& ScreenDrawList() {
    static DrawList list = [] {
        DrawList made;
        made.Quads.reserve(DrawList::ReservedQuads);
        return made;
    }();
    return list;
}
}  // namespace engine
