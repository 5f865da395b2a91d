/*
 * Plays timelines: moves a play head, calls the operations of the event keys it passes, then poses
 * the tracks' objects. Tick drives this, with FireEvents running before Evaluate, so an operation
 * that stops the player also prevents that frame's pose. Operations and colour handlers live in
 * process-wide registries that must be filled before playback needs them. Track targets are looked
 * up once and kept, while event targets are looked up each time an event fires.
 */
#include "engine/anim/timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

void TimelineAsset::Reflect(Reflector& r) {
    r("Duration", Duration);
    r("Tracks", Tracks);
    r("Events", Events);
    if (r.IsLoading()) {
        // KeyBefore bisects the keys and FireEvents runs events in list order, so both need time
        // order. The stable sort keeps entries with equal times in the order they were listed.
        for (auto& t : Tracks)
            std::stable_sort(t.Keys.begin(), t.Keys.end(),
                             [](const TimelineKey& a, const TimelineKey& b) { return a.Time < b.Time; });
        std::stable_sort(Events.begin(), Events.end(),
                         [](const TimelineEvent& a, const TimelineEvent& b) { return a.Time < b.Time; });
        if (Duration < 0) r.Error(r.Pointer() + "/Duration", "must not be negative");
        for (size_t i = 0; i < Events.size(); ++i)
            if (Events[i].Operation.empty())
                r.Error(r.Pointer() + "/Events/" + std::to_string(i), "an event needs an operation");
    }
}

namespace {

// A static inside the function is built on first use, so registration works even from other static
// initialisers.
std::map<std::string, TimelineOperations::Operation>& Operations() {
    static std::map<std::string, TimelineOperations::Operation> ops;
    return ops;
}
std::vector<TimelineOperations::ColorHandler>& ColorHandlers() {
    static std::vector<TimelineOperations::ColorHandler> h;
    return h;
}

SceneObject* FindBelow(SceneObject& owner, const std::string& path) {
    if (path.empty()) return &owner;
    Transform* t = owner.GetTransform().Find(path);
    return t ? &t->GetSceneObject() : nullptr;
}

// Index of the last key at or before `time`, or -1 before the first.
int KeyBefore(const std::vector<TimelineKey>& keys, float time) {
    // Finds the first key later than time and steps back one. With keys at 0, 1 and 2, time 1
    // gives index 1 and time -0.5 gives -1.
    auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const TimelineKey& k) { return t < k.Time; });
    return static_cast<int>(it - keys.begin()) - 1;
}

}  // namespace

void TimelineOperations::Register(const std::string& component, const std::string& operation, Operation op) {
    Operations()[component + "." + operation] = op;
}

TimelineOperations::Operation TimelineOperations::Find(const std::string& component, const std::string& operation) {
    auto it = Operations().find(component + "." + operation);
    return it == Operations().end() ? nullptr : it->second;
}

void TimelineOperations::AddColorHandler(ColorHandler handler) {
    auto& h = ColorHandlers();
    // Null and repeated handlers are dropped. Order of registration matters, since ApplyColor
    // stops at the first handler that accepts the object.
    if (handler && std::find(h.begin(), h.end(), handler) == h.end()) h.push_back(handler);
}

bool TimelineOperations::ApplyColor(SceneObject& object, const glm::vec4& color) {
    for (auto h : ColorHandlers())
        if (h(object, color)) return true;
    return false;
}

void TimelinePlayer::Reflect(Reflector& r) {
    r("Timeline", Timeline);
    r("PlayOnAwake", PlayOnAwake);
    r("Wrap", Wrap);
}

void TimelinePlayer::Start() {
    if (PlayOnAwake && !_playing) Play();
}

void TimelinePlayer::Update() { Tick(Time::Delta()); }

void TimelinePlayer::Bind() {
    _bound.clear();
    _isBound = true;
    if (!Timeline) return;
    for (const auto& track : Timeline->Tracks) {
        SceneObject* o = FindBelow(GetSceneObject(), track.Target);
        if (!o) Log::Warning("timeline on \"{}\": no object \"{}\"", GetSceneObject().Name, track.Target);
        // A missing object still gets an entry, because Evaluate pairs _bound with Tracks by
        // index.
        _bound.emplace_back(o);
    }
}

void TimelinePlayer::Play() {
    if (!Timeline) return;
    if (_time >= Timeline->Duration) _time = 0;
    _playing = true;
    // Starting at 0 makes the next Tick include events at exactly 0, which its half-open time
    // range would otherwise miss.
    _fromStart = _time <= 0;
}

void TimelinePlayer::Stop() {
    _playing = false;
    _time = 0;
}

void TimelinePlayer::SetTime(float t) {
    const float d = Duration();
    // A NaN or infinite time becomes 0, as clamp would let NaN through. This only moves the head;
    // the pose changes at the next Evaluate.
    _time = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, d);
    _fromStart = _playing && _time <= 0;
}

void TimelinePlayer::Evaluate() {
    if (!Timeline) return;
    if (!_isBound || _bound.size() != Timeline->Tracks.size()) Bind();
    for (size_t i = 0; i < Timeline->Tracks.size(); ++i) {
        const TimelineTrack& track = Timeline->Tracks[i];
        SceneObject* o = _bound[i].Get();
        if (!o || track.Keys.empty()) continue;
        const auto& keys = track.Keys;
        const int k = KeyBefore(keys, _time);
        if (track.Property == TimelineProperty::Active) {
            // Before the first key k is -1, so the first key's state applies from the beginning.
            const bool on = keys[static_cast<size_t>(std::max(k, 0))].Active;
            if (o->ActiveSelf() != on) o->SetActive(on);
            continue;
        }
        // Between key k and k+1, clamped at both ends.
        const TimelineKey& a = keys[static_cast<size_t>(std::clamp(k, 0, static_cast<int>(keys.size()) - 1))];
        const TimelineKey& b = keys[static_cast<size_t>(std::clamp(k + 1, 0, static_cast<int>(keys.size()) - 1))];
        const float span = b.Time - a.Time;
        // Before the first key a and b are both that key; after the last, both are the last and
        // span is 0. Between keys at 1 and 3, time 1.5 gives u = 0.25.
        const float u = (k < 0 || span <= 0) ? (k < 0 ? 0.0f : 1.0f) : std::clamp((_time - a.Time) / span, 0.0f, 1.0f);
        Transform& t = o->GetTransform();
        switch (track.Property) {
            case TimelineProperty::Position:
                t.SetLocalPosition(a.Vector + (b.Vector - a.Vector) * u);
                break;
            case TimelineProperty::Scale:
                t.SetLocalScale(a.Vector + (b.Vector - a.Vector) * u);
                break;
            case TimelineProperty::Rotation:
                // Slerp takes the shorter arc, so keys at 0 and 270 degrees about one axis turn 90
                // degrees backwards. A longer turn needs keys in between.
                t.SetLocalRotation(glm::slerp(glm::quat(glm::radians(a.Vector)), glm::quat(glm::radians(b.Vector)), u));
                break;
            case TimelineProperty::Color:
                TimelineOperations::ApplyColor(*o, a.Color + (b.Color - a.Color) * u);
                break;
            case TimelineProperty::Active:
                break;
        }
    }
}

void TimelinePlayer::FireEvents(float from, float to, bool includeFrom) {
    if (!Timeline) return;
    // Indices, not references: an operation may destroy objects, but never the asset.
    for (size_t i = 0; i < Timeline->Events.size(); ++i) {
        const TimelineEvent& e = Timeline->Events[i];
        // Leaving out the start keeps a key on a frame boundary from firing twice: a key at 1.0
        // fires in the step 0.9 to 1.0, not in 1.0 to 1.1.
        const bool passed = (includeFrom ? e.Time >= from : e.Time > from) && e.Time <= to;
        if (!passed) continue;
        SceneObject* o = FindBelow(GetSceneObject(), e.Target);
        TimelineOperations::Operation op = TimelineOperations::Find(e.Component, e.Operation);
        if (!o || !op) {
            Log::Warning("timeline on \"{}\": event {}.{} on \"{}\" has no receiver", GetSceneObject().Name,
                         e.Component, e.Operation, e.Target);
            continue;
        }
        Component* target = nullptr;
        for (auto& c : o->Components())
            if (e.Component == c->TypeName()) {
                target = c.get();
                break;
            }
        if (target) op(*target);
        if (!_playing) return;  // the operation stopped this timeline
    }
}

void TimelinePlayer::Tick(float dt) {
    if (!_playing || !Timeline) return;
    const float d = Timeline->Duration;
    const float from = _time;
    const bool includeFrom = _fromStart;
    // Cleared before any operation runs, so the start is included for one step only.
    _fromStart = false;
    float to = from + std::max(0.0f, dt);
    // A loop of zero length would never leave the wrapping below, so it takes the Hold path
    // instead.
    if (Wrap == TimelineWrap::Loop && d > 0) {
        // Each wrap passes the rest of this lap, then the start of the next one.
        float lapFrom = from;
        bool lapInclude = includeFrom;
        // With d = 2, a step from 1.5 to 2.5 fires events in (1.5, 2], then those in [0, 0.5], and
        // leaves the head at 0.5.
        while (to > d && _playing) {
            FireEvents(lapFrom, d, lapInclude);
            to -= d;
            lapFrom = 0;
            lapInclude = true;
            // Beyond 64 laps the remaining whole laps are dropped along with their events; only
            // the final partial lap still fires.
            if (to > d * 64) to = std::fmod(to, d);  // a huge step must not spin here
        }
        if (!_playing) return;
        FireEvents(lapFrom, to, lapInclude);
        _time = to;
        if (_playing) Evaluate();
        return;
    }
    to = std::min(to, d);
    FireEvents(from, to, includeFrom);
    // Returning before _time is written preserves the rewind to 0 when an operation called Stop.
    if (!_playing) return;
    _time = to;
    Evaluate();
    if (_time >= d) {
        // Cleared before the callback so that Stopped may call Play, which rewinds from the end
        // and starts again.
        _playing = false;
        if (Stopped) Stopped();
    }
}

}  // namespace engine
