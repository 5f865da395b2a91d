/*
 * Keeps the running tweens as entries in one process-wide list. Each start function records the
 * transform's current value and a goal, and Add gives the entry an id that handles later look up.
 * Step adds time to each live entry and writes the value for that moment through Apply, or ends
 * the tween through Finish. Ended entries are first marked dead and erased later by Compact,
 * because callbacks may start or kill tweens while the list is being walked.
 */
#include "engine/anim/tween.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {

enum class Kind { Punch, Jump, Move };

struct Entry {
    uint64_t Id = 0;
    Kind What = Kind::Punch;
    Ref<Transform> Target;
    glm::vec3 Start{0};
    glm::vec3 End{0};  // punch: the punch vector; jump and move: the target position
    float Height = 0;
    int Count = 1;  // vibrato or hops
    float Elasticity = 1;
    float Duration = 0;
    float Elapsed = 0;
    const AnimationCurve* Ease = nullptr;  // designer assets live as long as the asset set
    std::function<void()> OnComplete;
    bool Dead = false;
};

struct TweenState {
    std::vector<Entry> Entries;
    // Starts at 1, so id 0 belongs to no tween and can stand for an empty handle.
    uint64_t NextId = 1;
    // Non-zero while Step walks the list by index; Kill then leaves dead entries in place, so no
    // entry shifts under it.
    int Stepping = 0;
};

TweenState& State() {
    static TweenState s;
    return s;
}

Entry* Find(uint64_t id) {
    for (auto& e : State().Entries)
        if (e.Id == id && !e.Dead) return &e;
    return nullptr;
}

float Eased(const Entry& e, float u) { return e.Ease && !e.Ease->Empty() ? e.Ease->Evaluate(u) : u; }

// A swing of `vibrato` half-waves decaying to zero; swings to the far side are scaled by elasticity.
float PunchShape(float u, int vibrato, float elasticity) {
    // With vibrato 10 and elasticity 0.5, u = 0.05 gives a wave of 1 times a decay of 0.95, so
    // 0.95; u = 0.15 gives -1 * 0.5 * 0.85 = -0.425.
    if (u >= 1) return 0;
    const float wave = std::sin(u * static_cast<float>(vibrato) * glm::pi<float>());
    const float decay = 1 - u;
    return (wave >= 0 ? wave : wave * elasticity) * decay;
}

// The end is recognised by the raw time u, not by the eased k, so a tween lands exactly even when
// its curve does not finish at 1.
void Apply(Entry& e, Transform& t, float u) {
    const float k = Eased(e, u);
    switch (e.What) {
        case Kind::Punch:
            t.SetLocalScale(u >= 1 ? e.Start : e.Start + e.End * PunchShape(k, e.Count, e.Elasticity));
            break;
        case Kind::Jump: {
            if (u >= 1) {
                t.SetLocalPosition(e.End);
                break;
            }
            glm::vec3 p = e.Start + (e.End - e.Start) * k;
            // The absolute value turns each half-wave into an arc above the line. With 2 hops, k =
            // 0.25 is the first peak, k = 0.5 touches the line and k = 0.75 is the second peak.
            p.y += e.Height * std::abs(std::sin(k * static_cast<float>(e.Count) * glm::pi<float>()));
            t.SetLocalPosition(p);
            break;
        }
        case Kind::Move:
            t.SetLocalPosition(u >= 1 ? e.End : e.Start + (e.End - e.Start) * k);
            break;
    }
}

// Called with the entry already marked dead, so the callback may start or kill tweens freely.
void Finish(Entry& e) {
    // The end value is written before the callback runs, so the callback sees the transform
    // landed.
    if (Transform* t = e.Target.Get()) Apply(e, *t, 1);
    auto done = std::move(e.OnComplete);
    e.OnComplete = nullptr;
    e.Dead = true;
    if (done) {
        try {
            done();
        } catch (const std::exception& ex) {
            Log::Error("tween completion: exception: {}", ex.what());
        }
    }
}

TweenHandle Add(Entry e) {
    auto& s = State();
    e.Id = s.NextId++;
    // A zero or negative duration becomes 0 and ends in the first Step that reaches it, which also
    // keeps Step from dividing by zero.
    e.Duration = std::max(0.0f, e.Duration);
    e.Count = std::max(1, e.Count);
    e.Elasticity = std::clamp(e.Elasticity, 0.0f, 1.0f);
    const uint64_t id = e.Id;
    s.Entries.push_back(std::move(e));
    return TweenHandle(id);
}

void Compact() {
    auto& v = State().Entries;
    v.erase(std::remove_if(v.begin(), v.end(), [](const Entry& e) { return e.Dead; }), v.end());
}

}  // namespace

void TweenHandle::Kill(bool complete) const {
    Entry* e = Find(_id);
    if (!e) return;
    if (complete) {
        Entry copy = std::move(*e);  // the callback may grow the list and move *e
        // Must come before Finish: once the callback has run, e may point into freed storage.
        e->Dead = true;
        Finish(copy);
    } else {
        e->Dead = true;
        // Dropping the callback here frees what it captured, even if the entry itself has to wait
        // for the end of a step.
        e->OnComplete = nullptr;
    }
    if (State().Stepping == 0) Compact();
}

bool TweenHandle::IsActive() const { return Find(_id) != nullptr; }

TweenHandle Tween::PunchScale(Transform& t, const glm::vec3& punch, float duration, int vibrato, float elasticity,
                              const AnimationCurve* ease) {
    // A second punch on a transform that is still swinging would take the swung scale as rest.
    for (auto& e : State().Entries)
        if (!e.Dead && e.What == Kind::Punch && e.Target.Get() == &t) {
            // Putting the old rest scale back lets the new punch read it below. With a rest of 1
            // caught at 1.2, the new swing would otherwise settle on 1.2.
            t.SetLocalScale(e.Start);
            e.Dead = true;
            e.OnComplete = nullptr;
        }
    Entry e;
    e.What = Kind::Punch;
    e.Target = &t;
    e.Start = t.LocalScale();
    e.End = punch;
    e.Duration = duration;
    e.Count = vibrato;
    e.Elasticity = elasticity;
    e.Ease = ease;
    return Add(std::move(e));
}

// Other position tweens on the transform are left running; when two overlap, both write in a step
// and the later entry in the list wins.
TweenHandle Tween::LocalJump(Transform& t, const glm::vec3& target, float height, int hops, float duration,
                             std::function<void()> onComplete) {
    Entry e;
    e.What = Kind::Jump;
    e.Target = &t;
    e.Start = t.LocalPosition();
    e.End = target;
    e.Height = height;
    e.Count = hops;
    e.Duration = duration;
    e.OnComplete = std::move(onComplete);
    return Add(std::move(e));
}

TweenHandle Tween::LocalMove(Transform& t, const glm::vec3& target, float duration, const AnimationCurve* ease,
                             std::function<void()> onComplete) {
    Entry e;
    e.What = Kind::Move;
    e.Target = &t;
    e.Start = t.LocalPosition();
    e.End = target;
    e.Duration = duration;
    e.Ease = ease;
    e.OnComplete = std::move(onComplete);
    return Add(std::move(e));
}

void Tween::KillAll(const Transform& t, bool complete) {
    // Ids are gathered first because Kill may compact the list and a callback may grow it. Tweens
    // started by those callbacks are not killed.
    std::vector<uint64_t> ids;
    for (auto& e : State().Entries)
        if (!e.Dead && e.Target.Get() == &t) ids.push_back(e.Id);
    for (uint64_t id : ids) TweenHandle(id).Kill(complete);
}

size_t Tween::ActiveCount() {
    return static_cast<size_t>(
        std::count_if(State().Entries.begin(), State().Entries.end(), [](const Entry& e) { return !e.Dead; }));
}

void Tween::Step(float dt) {
    auto& s = State();
    ++s.Stepping;
    // Tweens started by a callback of this step wait for the next one.
    const size_t n = s.Entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = s.Entries[i];
        if (e.Dead) continue;
        Transform* t = e.Target.Get();
        if (!t) {  // destroyed mid-tween: ends quietly
            e.Dead = true;
            e.OnComplete = nullptr;
            continue;
        }
        // A negative dt counts as zero, so time does not run backwards.
        e.Elapsed += std::max(0.0f, dt);
        if (e.Elapsed >= e.Duration) {
            Entry done = std::move(e);  // a callback may append tweens and move the list
            s.Entries[i].Dead = true;
            Finish(done);
        } else {
            Apply(e, *t, e.Elapsed / e.Duration);
        }
    }
    --s.Stepping;
    Compact();
}

void Tween::Clear() {
    // The entries are destroyed on return, after the list is already empty, and their callbacks do
    // not run. NextId carries on, so an old handle cannot match a new tween.
    auto old = std::move(State().Entries);
    State().Entries.clear();
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("tweens", [] { Tween::Clear(); });
}  // namespace

}  // namespace engine
