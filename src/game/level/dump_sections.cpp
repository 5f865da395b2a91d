/*
 * Builds JSON snapshots of the running game, one function per named section. RegisterDumpSections
 * hands these functions to engine::Dump. When called, a function looks its objects up afresh
 * through engine::Services, or reads static counters and the stored progress, and keeps nothing
 * for the next call. A section that hangs on one object is null while that object is missing, so a
 * dump can be taken before a level or a service exists.
 */
#include "game/level/dump_sections.h"

#include "ecs/world.h"
#include "engine/anim/clip.h"
#include "engine/core/dump.h"
#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/core/scene_data.h"
#include "game/core/tutorial_view.h"
#include "game/motion/camera_rig.h"
#include "game/services/ads_wrapper.h"
#include "game/services/analytics_wrapper.h"
#include "game/services/loading_screen.h"
#include "game/services/progress.h"
#include "game/ui/ui.h"
#include "sdk/event_journal.h"
#include "sdk/haptic.h"
#include "sdk/install_attribution.h"
#include "sdk/play_analytics.h"
#include "sdk/social_events.h"

namespace game {
namespace {

// Counts objects, not components: an object carrying two of T adds one. A second copy left in
// either scene raises the figure above 1.
template <class T>
int CountInScenes() {
    int n = 0;
    for (engine::Scene* s : {&engine::Runtime::Get().ActiveScene(), &engine::Runtime::Get().PersistentScene()})
        for (const auto& o : s->Objects())
            if (o->GetComponent<T>()) ++n;
    return n;
}

// Null gives JSON null, so callers can pass a service lookup straight in. Active is the object's
// own flag, whereas DumpTutorial reads the state in the hierarchy.
nlohmann::json ObjectState(const engine::Component* c) {
    if (!c) return nullptr;
    return {{"Object", c->GetSceneObject().Name}, {"Active", c->GetSceneObject().ActiveSelf()}};
}

// Becomes a JSON array: nlohmann makes an object from braces only when each element is a pair that
// starts with a string.
nlohmann::json Vector(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// Puts the saved text beside the list held in memory, so a difference between them can be seen.
// Stored is null when the store has no such key, which keeps that case apart from an empty string.
nlohmann::json StoredList(const CollectionState& list) {
    engine::KeyValueStore& store = engine::KeyValueStore::Default();
    return {{"Key", list.Key()},
            {"Stored", store.HasKey(list.Key()) ? nlohmann::json(store.GetString(list.Key())) : nlohmann::json()},
            {"Restored", list.ReceivedSkins}};
}

}  // namespace

nlohmann::json DumpGameData() {
    const GameData* data = engine::Services::Get<GameData>();
    // The empty json is spelled out because both branches of the conditional need one common type.
    return data ? ToJson(*data) : nlohmann::json();
}

// The character as the run left it: where it is on the cylinder, what it may still do, and the state
// its animator shows.
nlohmann::json DumpPlayer() {
    const GameData* data = engine::Services::Get<GameData>();
    const PlayerView* view = data ? data->Player.Get() : nullptr;
    if (!view) return nullptr;
    nlohmann::json j = nlohmann::json::object();
    const ecs::Entity& e = view->Entity;
    // The view's entity handle may be null or dead, so it is tested before a component is read.
    // Without a live entity, Polar and the three flags are left out altogether, and only Animation
    // is reported.
    if (!e.IsNull() && e.IsAlive()) {
        // The finale's jump deletes Polar from the entity, and the key is then absent; Moving,
        // Controllable and Shooting are written as true or false instead.
        if (e.Has<Polar>()) {
            const Polar& p = e.Get<Polar>();
            j["Polar"] = {{"Angle", p.Angle}, {"Radius", p.Radius}, {"Z", p.Z}};
        }
        j["Moving"] = e.Has<Moving>();
        j["Controllable"] = e.Has<Controllable>();
        j["Shooting"] = e.Has<Shooting>();
    }
    const engine::SceneObject* skin = view->Skin.Get();
    const engine::Animator* animator = skin ? skin->GetComponent<engine::Animator>() : nullptr;
    j["Animation"] = animator ? nlohmann::json(animator->CurrentStateName()) : nlohmann::json();
    return j;
}

// The rig's camera: world pose, its pose relative to the character (what the rig eases), and the
// preset in force with its place in the settings' table. A settled camera's local pose reads as the
// preset's offset (with its height kept above the surface) and angles.
nlohmann::json DumpCamera() {
    const GameData* data = engine::Services::Get<GameData>();
    const CameraStaff* staff = data ? data->CameraStaff.Get() : nullptr;
    const engine::Transform* camera = staff ? staff->CameraTransform.Get() : nullptr;
    if (!camera) return nullptr;
    const CameraDesc* preset = data->Preset;
    // One rotation can be written as different angles, such as 350 and -10 degrees. With a preset
    // in force, its own angles are passed as the reference, so that the local rotation can be
    // compared with them.
    nlohmann::json j = {
        {"Object", camera->GetSceneObject().Name},
        {"Position", Vector(camera->Position())},
        {"Rotation", Vector(Helper::EulerDegrees(camera->Rotation()))},
        {"LocalPosition", Vector(camera->LocalPosition())},
        {"LocalRotation", Vector(preset ? Helper::EulerDegreesNear(camera->LocalRotation(), preset->Rotation)
                                        : Helper::EulerDegrees(camera->LocalRotation()))},
        {"Preset", nullptr},
    };
    if (!preset) return j;
    nlohmann::json index = nullptr;
    const Configuration* configuration = engine::Services::Get<Configuration>();
    // The cast gives null for an unset asset as well as for one of another type; Index then stays
    // null while the preset's offset and angles are still reported.
    if (const auto* settings =
            configuration ? dynamic_cast<const CameraSettings*>(configuration->CameraSettings) : nullptr) {
        // Matches by address, not by value, so two presets with equal numbers stay distinct. A
        // preset held outside this table leaves Index null.
        for (size_t i = 0; i < settings->Presets.size(); ++i)
            if (&settings->Presets[i] == preset) index = i;
    }
    j["Preset"] = {{"Index", index}, {"Offset", Vector(preset->Offset)}, {"Rotation", Vector(preset->Rotation)}};
    return j;
}

nlohmann::json DumpTutorial() {
    const GameData* data = engine::Services::Get<GameData>();
    const TutorialView* tutorial = data ? data->Tutorial.Get() : nullptr;
    if (!tutorial) return nullptr;
    return {{"Object", tutorial->GetSceneObject().Name}, {"Shown", tutorial->GetSceneObject().ActiveInHierarchy()}};
}

nlohmann::json DumpHaptics() { return {{"Pulses", sdk::Haptic::PulseCount()}}; }

nlohmann::json DumpProgress() {
    nlohmann::json j = nlohmann::json::object();
    engine::KeyValueStore& store = engine::KeyValueStore::Default();
    // A key with nothing stored shows its default. The switches are written after this loop, so
    // where a Property has the same name, the game's reading replaces the raw number.
    for (const Progress::KeyInfo& k : Progress::Keys()) j[k.Property] = store.GetInt(k.Key, k.Default);
    // The switches as the game reads them (true only for a stored 1).
    j["MusicOn"] = Progress::MusicOn();
    j["InvertControl"] = Progress::InvertControl();
    j["Skyboxes"] = StoredList(Progress::Skyboxes());
    j["Players"] = StoredList(Progress::Players());
    return j;
}

nlohmann::json DumpServices() {
    const Configuration* configuration = engine::Services::Get<Configuration>();
    const ecs::World* world = engine::Services::Get<ecs::World>();
    const AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    const sdk::InstallAttribution* attribution = engine::Services::Get<sdk::InstallAttribution>();
    // Each service is tested on its own, so a missing one leaves null in its field (false for
    // GameData) and the others still report. The Analytics and SocialEvents counters are static
    // and need no registered service.
    return {
        {"Configuration", configuration ? nlohmann::json(configuration->AssetName) : nlohmann::json()},
        {"World", world ? nlohmann::json{{"Entities", world->GetEntitiesCount()}} : nlohmann::json()},
        {"SceneData", ObjectState(engine::Services::Get<SceneData>())},
        {"GameData", engine::Services::Has<GameData>()},
        {"LoadingScreen", ObjectState(engine::Services::Get<LoadingScreen>())},
        {"UI", ObjectState(engine::Services::Get<UI>())},
        {"AdsWrapper", ads ? nlohmann::json(ads->Network().Name()) : nlohmann::json()},
        {"Analytics",
         {{"Settings", ObjectState(engine::Services::Get<sdk::AnalyticsSettings>())},
          {"Initialized", sdk::PlayAnalytics::InitializeCount()}}},
        {"Attribution", attribution ? nlohmann::json{{"Connected", attribution->IsConnected()},
                                                     {"Connects", attribution->ConnectCount()}}
                                    : nlohmann::json()},
        {"SocialEvents", {{"Initialized", sdk::SocialEvents::IsInitialized()}}},
        // How many of each long-lived object exist in all scenes: one each once booted, however many
        // levels were loaded.
        {"Instances",
         {{"LoadingScreen", CountInScenes<LoadingScreen>()},
          {"UI", CountInScenes<UI>()},
          {"AnalyticsSettings", CountInScenes<sdk::AnalyticsSettings>()}}},
    };
}

nlohmann::json DumpAds() {
    const AdsWrapper* ads = engine::Services::Get<AdsWrapper>();
    if (!ads) return nullptr;
    const sdk::AdMediation& network = ads->Network();
    const sdk::AdCounts& n = network.Counts();
    // What was asked of the network and what came of it sit in separate groups, so a gap between
    // BannerLoads and BannersLoaded can be read off directly.
    return {
        {"Network", network.Name()},
        {"Requests",
         {{"Inits", n.Inits},
          {"BannerLoads", n.BannerLoads},
          {"InterstitialLoads", n.InterstitialLoads},
          {"InterstitialShows", n.InterstitialShows},
          {"RewardedShows", n.RewardedShows}}},
        {"Shows",
         {{"BannersLoaded", n.BannersLoaded},
          {"InterstitialsShown", n.InterstitialsShown},
          {"RewardedStarted", n.RewardedStarted}}},
        {"RewardsGranted", n.RewardsGranted},
        {"Failures", n.Failures},
        {"InterstitialReady", network.IsInterstitialReady()},
        {"RewardedAvailable", network.IsRewardedVideoAvailable()},
        {"Pacing", ads->PacingState()},
    };
}

nlohmann::json DumpAnalytics() {
    // Made an object up front, so with no events reported it dumps as {} and not as null.
    nlohmann::json events = nlohmann::json::object();
    for (const auto& [name, count] : AnalyticsWrapper::Reported()) events[name] = count;
    return {{"Events", events},
            {"Sent", sdk::EventJournal::AppendedCount()},
            {"SocialInitialized", sdk::SocialEvents::IsInitialized()}};
}

// Passes the functions themselves, not their results, so it reads no game state and can run before
// any service is registered.
void RegisterDumpSections() {
    engine::Dump::Register("GameData", DumpGameData);
    engine::Dump::Register("Player", DumpPlayer);
    engine::Dump::Register("Camera", DumpCamera);
    engine::Dump::Register("Tutorial", DumpTutorial);
    engine::Dump::Register("Haptics", DumpHaptics);
    engine::Dump::Register("Progress", DumpProgress);
    engine::Dump::Register("Services", DumpServices);
    engine::Dump::Register("Ads", DumpAds);
    engine::Dump::Register("Analytics", DumpAnalytics);
}

}  // namespace game
