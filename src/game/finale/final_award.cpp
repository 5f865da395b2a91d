/*
 * Loads the award's zones and paints them. Zones and their infos are two parallel lists joined by
 * index: the load check reports lists of different length, and ZoneCount keeps painting to the
 * indices both have.
 */
#include "game/finale/final_award.h"

#include <fmt/format.h>

#include <algorithm>

namespace game {

void Zone::Reflect(engine::Reflector& r) {
    r("Renderer", Renderer);
    r("Label", Label);
    r("FinalPoint", FinalPoint);
}

void FinalAward::Reflect(engine::Reflector& r) {
    r("StartAnimation", StartAnimation);
    r("Zones", Zones);
    r("ZoneInfos", ZoneInfos);
}

void FinalAward::AfterLoad(engine::Reflector& r) {
    if (Zones.empty()) r.Error(r.Pointer() + "/Zones", "needs at least one zone to land on");
    if (ZoneInfos.size() != Zones.size())
        r.Error(r.Pointer() + "/ZoneInfos", fmt::format("has {} entries for {} zones: one per zone, in the same order",
                                                        ZoneInfos.size(), Zones.size()));
}

// With 5 zones and 3 infos this gives 3, so an index below it fits both lists.
int FinalAward::ZoneCount() const { return static_cast<int>(std::min(Zones.size(), ZoneInfos.size())); }

void FinalAward::Repaint() {
    for (int j = 0; j < ZoneCount(); ++j) {
        Zone* zone = Zones[j].Get();
        // A null zone is skipped but keeps its index, so later zones still pair with their own
        // infos.
        if (!zone) continue;
        const ZoneInfo& info = ZoneInfos[j];
        if (engine::MeshRenderer* renderer = zone->Renderer.Get())
            renderer->Material().SetColor("_BaseColor", info.Color);
        if (engine::TextMesh* label = zone->Label.Get()) label->SetText(AwardLabel(info.Award));
    }
}

std::string AwardLabel(float award) {
    // fmt writes floats without the locale, as the shortest text that reads back as the same value.
    return fmt::format("x{}", award);
}

}  // namespace game
