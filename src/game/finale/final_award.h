#pragma once
// The award object at the end of a level: a row of landing zones, each painted in its own colour and
// labelled with its multiplier. The finale places a copy of Configuration.FinalAward beyond the final
// staircase, picks a zone by the kill count and jumps the character onto its FinalPoint.
#include <string>
#include <vector>

#include "engine/anim/timeline.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "engine/ui/text_mesh.h"
#include "game/core/records.h"

namespace game {

// One landing zone of the award object.
class Zone final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(Zone)

    engine::Ref<engine::MeshRenderer> Renderer;  // painted in the zone's colour
    engine::Ref<engine::TextMesh> Label;         // shows the zone's multiplier
    engine::Ref<engine::Transform> FinalPoint;   // where the character lands on this zone

    void Reflect(engine::Reflector& r) override;
};

class FinalAward final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(FinalAward)
    using ZoneInfo = FinalAwardZoneInfo;

    engine::Ref<engine::TimelinePlayer> StartAnimation;  // the award's appearance, played when it is placed
    std::vector<engine::Ref<game::Zone>> Zones;          // index 0: the zone for the fewest kills
    std::vector<ZoneInfo> ZoneInfos;                     // one per zone, in the same order

    // The zones the finale can pick from: those that have an info (a template with fewer infos than
    // zones leaves the rest unused rather than read past its infos).
    int ZoneCount() const;

    void Reflect(engine::Reflector& r) override;
    // The finale picks a zone and reads its info with one index: an award template needs a zone to
    // land on and exactly one info per zone.
    void AfterLoad(engine::Reflector& r) override;

    // Paints every zone's renderer (its own material copy) in its info's colour and labels it "x" and
    // its award, written with a point whatever the device's language (x1, x1.5, x2).
    void Repaint();
};

// "x" and the award as the shortest text that reads back as the same float, with a point as the
// decimal sign: 1 -> "x1", 1.5 -> "x1.5", 2.25 -> "x2.25".
std::string AwardLabel(float award);

}  // namespace game
