#include "game/core/effect_cache.h"

#include <algorithm>

#include "engine/core/process_state.h"
#include "engine/core/runtime.h"

namespace game {
namespace {

[[maybe_unused]] const bool kReset = engine::ProcessState::Register("effect cache", [] { Helper::ClearCached(); });

}  // namespace

std::unordered_map<const engine::Template*, std::shared_ptr<Helper::CachedList>>& Helper::Cached() {
    static std::unordered_map<const engine::Template*, std::shared_ptr<CachedList>> cached;
    return cached;
}

engine::SceneObject* Helper::SpawnCached(const engine::Template* effect, const glm::vec3& position,
                                         const glm::quat& rotation) {
    if (!effect || !effect->Root) return nullptr;
    std::shared_ptr<CachedList>& list = Cached()[effect];
    if (!list) list = std::make_shared<CachedList>();

    while (!list->empty()) {
        engine::SceneObject* copy = list->front().Get();
        list->erase(list->begin());
        // A copy that went with its scene, or was destroyed by hand, left a dead reference behind.
        if (!copy || copy->IsDestroyRequested()) continue;
        // Placed before it is activated: a burst is born where its object stands when it starts.
        copy->GetTransform().SetPositionAndRotation(position, rotation);
        copy->SetActive(true);
        return copy;
    }

    engine::SceneObject& copy = engine::Instantiate(*effect->Root, position, rotation);
    copy.AddComponent<CacheOnDisable>().Cached = list;
    return &copy;
}

void Helper::PrewarmCached(const engine::Template* effect, int copies) {
    if (!effect || !effect->Root) return;
    std::shared_ptr<CachedList>& list = Cached()[effect];
    if (!list) list = std::make_shared<CachedList>();
    list->reserve(static_cast<std::size_t>(std::max(copies, 0)));
    while (static_cast<int>(list->size()) < copies) {
        engine::SceneObject& copy = engine::Instantiate(*effect->Root, glm::vec3(0), glm::quat(1, 0, 0, 0));
        copy.AddComponent<CacheOnDisable>().Cached = list;
        copy.SetActive(false);  // idle: into the list
    }
}

void Helper::ClearCached() { Cached().clear(); }

int Helper::TrimCached(int keep) {
    int destroyed = 0;
    const auto limit = static_cast<std::size_t>(std::max(keep, 0));
    for (auto& [effect, list] : Cached()) {
        while (list && list->size() > limit) {
            if (engine::SceneObject* copy = list->back().Get()) {
                // Out of the list first: a copy destroyed while idle must not come back to it.
                if (auto* cache = copy->GetComponent<CacheOnDisable>()) cache->Cached.reset();
                engine::Destroy(copy);
                ++destroyed;
            }
            list->pop_back();
        }
    }
    return destroyed;
}

void CacheOnDisable::OnDisable() {
    if (Cached) Cached->push_back(&GetSceneObject());
}

}  // namespace game
