#pragma once
// The effect object cache: pickup sparkles, splashes, explosions and bullet puffs are reused instead
// of made and destroyed every time. Every effect of the game comes from Helper::SpawnCached.
//
// Per effect template the cache keeps a list of idle copies, first in, first out. A copy is made
// active at its place; when it has finished playing it deactivates its own object (the effect
// template's doing: a particle burst with DeactivateWhenDone), and its CacheOnDisable puts it at the
// end of its template's list. A copy is in a list only while it is inactive.
//
// Copies are made in the active scene and go with it. Game clears the cache when its level ends, so
// the next level starts with no lists; a copy destroyed with the old scene still appends itself to
// the list it was made for, which nothing reaches any more (its reference then tests false).
//
// Only the first copies of a template allocate; reusing an idle copy allocates nothing once its
// list has grown to the most copies playing at once.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/object_tree.h"
#include "engine/core/type_registry.h"

namespace game {

namespace Helper {

// The idle copies of one effect template, the copy that finished earliest first.
using CachedList = std::vector<engine::Ref<engine::SceneObject>>;

// Idle copies by effect template. Process-wide, empty at start and after ClearCached.
std::unordered_map<const engine::Template*, std::shared_ptr<CachedList>>& Cached();

// The copy of `effect` now active at the world `position` and `rotation`: the earliest idle copy
// when there is one, else a new copy. A null template (an effect the configuration leaves unset)
// shows nothing and gives nullptr.
engine::SceneObject* SpawnCached(const engine::Template* effect, const glm::vec3& position, const glm::quat& rotation);

// Makes idle copies of `effect` until its list holds `copies` of them (level set-up, so that the
// first effects of a run take copies made at load instead of making them in the middle of play).
void PrewarmCached(const engine::Template* effect, int copies);

// Forgets every list (Game, when its level ends).
void ClearCached();

// Destroys the idle copies of every list beyond its first `keep` (the system is short of memory:
// what was made for a busy moment can be made again; the warm copies stay). Returns how many went.
int TrimCached(int keep);

}  // namespace Helper

// Added by the cache to every copy it makes: on deactivation, for whatever reason, the copy goes to
// the end of Cached, the list of its template at the time it was made.
class CacheOnDisable final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CacheOnDisable)

    std::shared_ptr<Helper::CachedList> Cached;

    void OnDisable() override;
};

}  // namespace game
