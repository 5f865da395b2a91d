/*
 * Turns a level's GameData into one JSON object for dumps, with references reduced to names by
 * RefName and the camera preset to a set-or-not flag.
 */
#include "game/core/game_data.h"

namespace game {
namespace {

// Gives JSON null for a reference without an object, and for an object that is neither scene
// object nor component.
nlohmann::json RefName(const engine::RefBase& ref) {
    engine::Object* o = ref.GetObject();
    if (!o) return nullptr;
    if (auto* so = dynamic_cast<engine::SceneObject*>(o)) return so->Name;
    // A component is shown by its owner's name.
    if (auto* c = dynamic_cast<engine::Component*>(o)) return c->GetSceneObject().Name;
    return nullptr;
}

}  // namespace

nlohmann::json ToJson(const GameData& d) {
    // nlohmann::json makes an object here only while each entry is a pair led by a string;
    // otherwise the list becomes an array.
    return {
        {"Level", d.Level},
        {"State", game::NameOf(d.State)},
        {"Money", d.Money},
        {"Player", RefName(d.Player)},
        {"Multiplier", d.Multiplier},
        {"Trail", RefName(d.Trail)},
        {"InvertControl", d.InvertControl},
        {"Radius", d.Radius},
        {"CanRotate", d.CanRotate},
        {"Preset", d.Preset != nullptr},
        {"Preview", RefName(d.Preview)},
        {"Tutorial", RefName(d.Tutorial)},
        {"StartTime", d.StartTime},
        {"KilledCubes", d.KilledCubes},
        {"FinalPoint", RefName(d.FinalPoint)},
        {"FinalAward", RefName(d.FinalAward)},
        {"LastCubePosition", {d.LastCubePosition.x, d.LastCubePosition.y, d.LastCubePosition.z}},
        {"AwardIndex", d.AwardIndex},
        {"CameraStaff", RefName(d.CameraStaff)},
        {"FinaleOnHold", d.FinaleOnHold},
    };
}

}  // namespace game
