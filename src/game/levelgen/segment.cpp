/*
 * Ties the fields of a track piece and of the level's segment asset to the names a Reflector sees,
 * and reports each empty template list.
 */
#include "game/levelgen/segment.h"

namespace game {

void Segment::Reflect(engine::Reflector& r) {
    r("StartPoint", StartPoint);
    r("EndPoint", EndPoint);
    r("Radius", Radius);
    r("PlayerStart", PlayerStart);
    r("PlayerFinish", PlayerFinish);
}

void SegmentAsset::Reflect(engine::Reflector& r) {
    r("StartSegments", StartSegments);
    r("EndSegments", EndSegments);
    r("PossibleSecondsSegments", PossibleSecondsSegments);
    r("Segments", Segments);
    r("TargetLogicalLength", TargetLogicalLength);
    r("AngleStep", AngleStep);
    r("ChangeDirectionProbabilityIncreaseOnFail", ChangeDirectionProbabilityIncreaseOnFail);
    r("DontRotateProbability", DontRotateProbability);
}

void SegmentAsset::AfterLoad(engine::Reflector& r) {
    // A level is picked from each list; a list without candidates would leave nothing to pick.
    const auto refuseEmpty = [&r](const std::vector<engine::Template*>& list, const char* field) {
        // `field` has to match the name in Reflect for the error to lead to the list: under "/a",
        // an empty EndSegments is reported at "/a/EndSegments".
        if (list.empty()) r.Error(r.Pointer() + "/" + field, "needs at least one segment template to pick from");
    };
    refuseEmpty(StartSegments, "StartSegments");
    refuseEmpty(EndSegments, "EndSegments");
    refuseEmpty(PossibleSecondsSegments, "PossibleSecondsSegments");
    // Checked whatever TargetLogicalLength says: even at 0, with no middle pieces wanted, the list
    // needs an entry.
    refuseEmpty(Segments, "Segments");
}

}  // namespace game
