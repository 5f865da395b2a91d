/*
 * Samples keyframed tracks and blends clips onto a transform hierarchy, driven either by clip name
 * (ClipPlayer) or by a state machine (Animator). Both drivers use a ClipMixer the same way: Bind
 * it to a root, call FadeTo to pick the clip that should win, then Advance and Apply on each tick.
 * The mixer maps each track to a channel, one per part path and property, so clips that animate
 * the same part add up by weight. A channel also remembers a rest pose, which fills the share of
 * weight held by clips that do not animate it.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

// ---- AnimationClip ----

void AnimationClip::Reflect(Reflector& r) {
    r("Length", Length);
    r("Loop", Loop);
    r("Tracks", Tracks);
    if (r.IsLoading()) {
        // SampleKeys searches by bisection and takes the first and last keys as the ends, so keys
        // must be in time order. The stable sort keeps the listed order of keys with equal times,
        // which together form a jump.
        for (auto& t : Tracks)
            std::stable_sort(t.Keys.begin(), t.Keys.end(),
                             [](const ClipKey& a, const ClipKey& b) { return a.Time < b.Time; });
        // The negated test also rejects NaN.
        if (!(Length > 0)) r.Error(r.Pointer() + "/Length", "must be greater than 0");
    }
}

namespace {

// The pair of keys around `time` and the fraction between them; a single key is constant.
template <class F>
auto SampleKeys(const ClipTrack& track, float time, F lerp) {
    // Callers have ruled out an empty track, so front() and back() exist. Times outside the keys
    // hold the nearest end value.
    const auto& k = track.Keys;
    if (time <= k.front().Time) return lerp(k.front().Value, k.front().Value, 0.0f);
    if (time >= k.back().Time) return lerp(k.back().Value, k.back().Value, 0.0f);
    // The two returns above guarantee a key on either side. With keys at 0, 1 and 3 and time 1.5,
    // hi is the key at 3, lo the key at 1, and u is 0.25.
    auto hi = std::upper_bound(k.begin(), k.end(), time, [](float t, const ClipKey& key) { return t < key.Time; });
    auto lo = hi - 1;
    const float span = hi->Time - lo->Time;
    const float u = span > 0 ? (time - lo->Time) / span : 1.0f;
    return lerp(lo->Value, hi->Value, u);
}

// Keys hold Euler angles in degrees, while glm's constructor expects radians.
glm::quat FromEuler(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

}  // namespace

glm::vec3 AnimationClip::SampleVector(const ClipTrack& track, float time) {
    if (track.Keys.empty()) return glm::vec3(0);
    return SampleKeys(track, time, [](const glm::vec3& a, const glm::vec3& b, float u) { return a + (b - a) * u; });
}

glm::quat AnimationClip::SampleRotation(const ClipTrack& track, float time) {
    if (track.Keys.empty()) return glm::quat(1, 0, 0, 0);
    return SampleKeys(track, time, [](const glm::vec3& a, const glm::vec3& b, float u) {
        // Slerp takes the shorter arc between two orientations, so keys at 0 and 360 degrees give
        // no turn at all; a full spin needs keys in between.
        return glm::slerp(FromEuler(a), FromEuler(b), u);
    });
}

// For a Length of 2, an elapsed time of 5 gives 1 when looping and 2 when not.
float AnimationClip::LocalTime(float elapsed) const {
    if (!(Length > 0)) return 0;
    if (!Loop) return std::clamp(elapsed, 0.0f, Length);
    const float t = std::fmod(elapsed, Length);
    // fmod keeps the sign of its first argument, so -0.5 with a Length of 2 becomes 1.5.
    return t < 0 ? t + Length : t;
}

// ---- ClipMixer ----

void ClipMixer::Bind(Transform& root) {
    _root = &root;
    // Channels point at parts below the old root and layers hold indices into the channels, so
    // both are dropped together.
    _channels.clear();
    _layers.clear();
}

// Finds the channel shared by all tracks with this path and property, or creates it. Returns -1
// when the root is gone or the part does not exist, and Apply then skips the track.
int ClipMixer::ChannelFor(const ClipTrack& track) {
    for (size_t i = 0; i < _channels.size(); ++i)
        if (_channels[i].Path == track.Path && _channels[i].Property == track.Property) return static_cast<int>(i);
    Transform* root = _root.Get();
    if (!root) return -1;
    Transform* target = track.Path.empty() ? root : root->Find(track.Path);
    if (!target) {
        Log::Warning("animation: no part \"{}\" below \"{}\"", track.Path, root->GetSceneObject().Name);
        return -1;
    }
    Channel c;
    c.Target = target;
    c.Path = track.Path;
    c.Property = track.Property;
    // The rest pose is what the part looked like before any clip touched it.
    c.RestVector = track.Property == ClipProperty::Position ? target->LocalPosition() : target->LocalScale();
    // The rest values are read when a track first needs the channel, not at Bind, so changes made
    // to the part in between are included.
    c.RestRotation = target->LocalRotation();
    _channels.push_back(std::move(c));
    // The sums run parallel to _channels and are sized here, so Apply can fill them without
    // allocating.
    _sumVector.resize(_channels.size());
    _sumRotation.resize(_channels.size());
    _sumWeight.resize(_channels.size());
    return static_cast<int>(_channels.size() - 1);
}

// The pointer leads into _layers and is good only until a layer is added or erased.
ClipMixer::Layer* ClipMixer::Find(const AnimationClip* clip) {
    for (auto& l : _layers)
        if (l.Clip == clip) return &l;
    return nullptr;
}

ClipMixer::Layer& ClipMixer::Ensure(const AnimationClip& clip) {
    if (Layer* l = Find(&clip)) return *l;
    Layer l;
    l.Clip = &clip;
    l.ChannelOfTrack.reserve(clip.Tracks.size());
    // One entry per track, in track order, because Apply uses the same index for both. Tracks
    // without keys get -1 and never create a channel.
    for (const auto& t : clip.Tracks) l.ChannelOfTrack.push_back(t.Keys.empty() ? -1 : ChannelFor(t));
    _layers.push_back(std::move(l));
    return _layers.back();
}

void ClipMixer::FadeTo(const AnimationClip& clip, float fade, bool restart) {
    Layer& in = Ensure(clip);
    // Without a restart, a clip that is still fading out picks up from its current time.
    if (restart) in.Time = 0;
    for (auto& l : _layers) {
        const bool target = l.Clip == &clip;
        l.TargetWeight = target ? 1.0f : 0.0f;
        // A fade of zero or less is a cut: weights jump to their targets, which also avoids
        // dividing by zero below. Otherwise a fade of 0.5 gives rates of +2 and -2 per second, so
        // a layer already down to 0.4 is gone after 0.2 seconds.
        if (fade <= 0) {
            l.Weight = l.TargetWeight;
            l.FadeRate = 0;
        } else {
            // Every layer moves at the rate of a full fade, so weights cross at half the fade.
            l.FadeRate = (target ? 1.0f : -1.0f) / fade;
        }
    }
    // This can move the layers about, so the reference taken above must not be used afterwards.
    if (fade <= 0) {
        _layers.erase(std::remove_if(_layers.begin(), _layers.end(), [](const Layer& l) { return l.Weight <= 0; }),
                      _layers.end());
    }
}

void ClipMixer::Advance(float dt) {
    dt = std::max(0.0f, dt);
    for (auto& l : _layers) {
        // Speed scales the clip's time only; the weight below moves by plain dt, so a slow clip
        // fades as quickly as a fast one.
        l.Time += dt * l.Speed;
        if (l.FadeRate != 0) {
            l.Weight += l.FadeRate * dt;
            // A step can overshoot, so the weight is set exactly to its target. A zero rate then
            // marks the layer as settled.
            if ((l.FadeRate > 0 && l.Weight >= l.TargetWeight) || (l.FadeRate < 0 && l.Weight <= l.TargetWeight)) {
                l.Weight = l.TargetWeight;
                l.FadeRate = 0;
            }
        }
    }
    // Faded-out clips stop; erase keeps the capacity, so this allocates nothing.
    _layers.erase(
        std::remove_if(_layers.begin(), _layers.end(), [](const Layer& l) { return l.Weight <= 0 && l.FadeRate <= 0; }),
        _layers.end());
}

void ClipMixer::Apply() {
    // With nothing to play the transforms are not written, so parts keep their last pose.
    if (_layers.empty() || !_root.Get()) return;
    std::fill(_sumVector.begin(), _sumVector.end(), glm::vec3(0));
    // The sums start from an all-zero quaternion, not identity, which would count as an extra
    // pose. Its dot product with anything is 0, so the first rotation is added unflipped.
    std::fill(_sumRotation.begin(), _sumRotation.end(), glm::quat(0, 0, 0, 0));
    std::fill(_sumWeight.begin(), _sumWeight.end(), 0.0f);
    float total = 0;
    // Weights need not add up to 1 in the middle of a fade, so they are used as shares: 0.5 and
    // 0.75 become 0.4 and 0.6. A clip fading in alone therefore has the full share as soon as its
    // weight is above zero.
    for (const auto& l : _layers) total += std::max(0.0f, l.Weight);
    if (total <= 0) return;

    for (const auto& l : _layers) {
        const float w = std::max(0.0f, l.Weight) / total;
        if (w <= 0) continue;
        const float t = l.Clip->LocalTime(l.Time);
        for (size_t i = 0; i < l.ChannelOfTrack.size(); ++i) {
            const int c = l.ChannelOfTrack[i];
            if (c < 0) continue;
            const ClipTrack& track = l.Clip->Tracks[i];
            if (track.Property == ClipProperty::Rotation) {
                glm::quat q = AnimationClip::SampleRotation(track, t);
                // Same hemisphere as what is accumulated, or the blend takes the long way round.
                if (glm::dot(q, _sumRotation[static_cast<size_t>(c)]) < 0) q = -q;
                _sumRotation[static_cast<size_t>(c)] += q * w;
            } else {
                _sumVector[static_cast<size_t>(c)] += AnimationClip::SampleVector(track, t) * w;
            }
            _sumWeight[static_cast<size_t>(c)] += w;
        }
    }
    for (size_t c = 0; c < _channels.size(); ++c) {
        Channel& ch = _channels[c];
        Transform* t = ch.Target.Get();
        // Skips parts that no longer exist and channels that no current clip animates; the latter
        // stay where they were last put.
        if (!t || _sumWeight[c] <= 0) continue;
        // If a clip with share 0.3 moves an arm and the other clip does not, the arm gets 0.3 of
        // the clip's pose and 0.7 of its rest pose.
        const float rest = std::max(0.0f, 1.0f - _sumWeight[c]);  // the share of clips not animating it
        if (ch.Property == ClipProperty::Rotation) {
            glm::quat q = _sumRotation[c];
            glm::quat r = ch.RestRotation;
            // q and -q are the same rotation, so flipping the rest pose changes only the path of
            // the blend.
            if (glm::dot(q, r) < 0) r = -r;
            q += r * rest;
            // A weighted sum of quaternions is generally not of unit length, so it must be
            // normalised to be a rotation.
            t->SetLocalRotation(glm::normalize(q));
        } else {
            const glm::vec3 v = _sumVector[c] + ch.RestVector * rest;
            if (ch.Property == ClipProperty::Position)
                t->SetLocalPosition(v);
            else
                t->SetLocalScale(v);
        }
    }
}

// ---- ClipPlayer ----

void ClipPlayer::Reflect(Reflector& r) {
    r("Clips", Clips);
    r("PlayOnStart", PlayOnStart);
}

void ClipPlayer::Awake() { _mixer.Bind(GetTransform()); }

void ClipPlayer::Start() {
    if (!PlayOnStart.empty()) Play(PlayOnStart);
}

void ClipPlayer::Update() { Tick(Time::Delta()); }

// An entry's own Name counts first; the asset's name is used only where Name is empty. Entries
// without a clip are skipped, and the first match in list order wins.
const AnimationClip* ClipPlayer::Lookup(const std::string& name) const {
    for (const auto& e : Clips)
        if (e.Clip && (e.Name == name || (e.Name.empty() && e.Clip->AssetName == name))) return e.Clip;
    return nullptr;
}

// A zero fade is a cut, so calling this for a clip that is already playing starts it again from
// the beginning.
bool ClipPlayer::Play(const std::string& name) { return CrossFade(name, 0); }

bool ClipPlayer::CrossFade(const std::string& name, float fade) {
    const AnimationClip* clip = Lookup(name);
    if (!clip) {
        Log::Warning("clip player \"{}\": no clip \"{}\"", GetSceneObject().Name, name);
        return false;
    }
    // Covers a call that comes before Awake has bound the mixer.
    if (!_mixer.IsBound()) _mixer.Bind(GetTransform());
    // This must be asked before FadeTo, which adds the layer. A cut or a newly added clip starts
    // at time 0, while a clip that still has a layer fades back in without a jump in time.
    const bool wasPlaying = _mixer.Find(clip) != nullptr;
    _mixer.FadeTo(*clip, fade, fade <= 0 || !wasPlaying);
    return true;
}

void ClipPlayer::Stop() { _mixer.Clear(); }

// Gives the layer's raw weight, not its share of the blend. An unknown name matches no layer and
// gives 0.
float ClipPlayer::Weight(const std::string& name) const {
    const AnimationClip* clip = Lookup(name);
    for (const auto& l : _mixer.Layers())
        if (l.Clip == clip) return l.Weight;
    return 0;
}

// Also true for a clip that is still fading out.
bool ClipPlayer::IsPlaying(const std::string& name) const { return Weight(name) > 0; }

void ClipPlayer::Tick(float dt) {
    // Time moves before the pose is written, so the pose shown belongs to this tick.
    _mixer.Advance(dt);
    _mixer.Apply();
}

// ---- AnimatorController ----

void AnimatorController::Reflect(Reflector& r) {
    r("Parameters", Parameters);
    r("States", States);
    r("DefaultState", DefaultState);
    r("Transitions", Transitions);
    if (r.IsLoading()) {
        // A bad reference is reported while loading, not discovered during play.
        std::string problem = Validate();
        if (!problem.empty()) r.Error(r.Pointer(), problem);
    }
}

int AnimatorController::StateIndex(const std::string& name) const {
    for (size_t i = 0; i < States.size(); ++i)
        if (States[i].Name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::ParameterIndex(const std::string& name) const {
    for (size_t i = 0; i < Parameters.size(); ++i)
        if (Parameters[i].Name == name) return static_cast<int>(i);
    return -1;
}

// Returns the first problem found, or an empty string when there is none. "Any" is accepted as a
// source without being a state; a target must be a real state.
std::string AnimatorController::Validate() const {
    if (States.empty()) return "an animator controller needs at least one state";
    if (!DefaultState.empty() && StateIndex(DefaultState) < 0)
        return "default state \"" + DefaultState + "\" is not a state";
    for (const auto& t : Transitions) {
        if (t.From != "Any" && StateIndex(t.From) < 0) return "transition from unknown state \"" + t.From + "\"";
        if (StateIndex(t.To) < 0) return "transition to unknown state \"" + t.To + "\"";
        for (const auto& c : t.Conditions)
            if (ParameterIndex(c.Parameter) < 0) return "condition on unknown parameter \"" + c.Parameter + "\"";
    }
    return "";
}

// ---- Animator ----

void Animator::Reflect(Reflector& r) {
    r("Controller", Controller);
    r("Speed", Speed);
}

void Animator::EnsureParameters() {
    // _values runs parallel to the controller's Parameters. A difference in count triggers a
    // rebuild, which puts every value back to its default; triggers start unset whatever their
    // Default says.
    if (!Controller || _values.size() == Controller->Parameters.size()) return;
    _values.clear();
    for (const auto& p : Controller->Parameters)
        _values.push_back(p.Type == AnimatorParameterType::Trigger ? 0.0f : p.Default);
}

void Animator::Awake() {
    _mixer.Bind(GetTransform());
    EnsureParameters();
}

void Animator::Start() {
    // A state that is already set, by Play or by an earlier Tick, is not replaced by the default
    // one.
    if (!Controller || _state >= 0) return;
    // An empty DefaultState means the first state in the list.
    int s = Controller->DefaultState.empty() ? 0 : Controller->StateIndex(Controller->DefaultState);
    if (s >= 0 && static_cast<size_t>(s) < Controller->States.size()) Enter(s, 0);
}

void Animator::Update() { Tick(Time::Delta()); }

// Gives the parameter's index only if both name and type match, otherwise -1. Each name is warned
// about once per animator, so a wrong name used every frame does not flood the log.
int Animator::Param(const std::string& name, AnimatorParameterType type) const {
    const int i = Controller ? Controller->ParameterIndex(name) : -1;
    if (i >= 0 && Controller->Parameters[static_cast<size_t>(i)].Type == type) return i;
    if (std::find(_warned.begin(), _warned.end(), name) == _warned.end()) {
        _warned.push_back(name);
        Log::Warning("animator \"{}\": no {} parameter \"{}\"", GetSceneObject().Name,
                     EnumNames<AnimatorParameterType>::Get()[static_cast<size_t>(type)], name);
    }
    return -1;
}

void Animator::SetBool(const std::string& name, bool value) {
    // The setters fill _values first, so they also work before Awake. All types are stored as
    // floats, with 1 and 0 for true and false, which lets Passes compare them in one way.
    EnsureParameters();
    if (int i = Param(name, AnimatorParameterType::Bool); i >= 0) _values[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Bool);
    // Getters are const and cannot fill _values, hence the size check: before the values exist
    // they answer false or 0, not the parameter's default.
    return i >= 0 && static_cast<size_t>(i) < _values.size() && _values[static_cast<size_t>(i)] != 0;
}
void Animator::SetFloat(const std::string& name, float value) {
    EnsureParameters();
    if (int i = Param(name, AnimatorParameterType::Float); i >= 0) _values[static_cast<size_t>(i)] = value;
}
float Animator::GetFloat(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Float);
    return i >= 0 && static_cast<size_t>(i) < _values.size() ? _values[static_cast<size_t>(i)] : 0.0f;
}
void Animator::SetInteger(const std::string& name, int value) {
    EnsureParameters();
    // A float holds whole numbers exactly up to 16,777,216 in size; larger ones may be rounded.
    if (int i = Param(name, AnimatorParameterType::Int); i >= 0)
        _values[static_cast<size_t>(i)] = static_cast<float>(value);
}
int Animator::GetInteger(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Int);
    return i >= 0 && static_cast<size_t>(i) < _values.size()
               ? static_cast<int>(std::lround(_values[static_cast<size_t>(i)]))
               : 0;
}
void Animator::SetTrigger(const std::string& name) {
    EnsureParameters();
    // The trigger stays set until a transition that names it fires or ResetTrigger is called.
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) _values[static_cast<size_t>(i)] = 1;
}
void Animator::ResetTrigger(const std::string& name) {
    EnsureParameters();
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) _values[static_cast<size_t>(i)] = 0;
}
bool Animator::IsTriggerSet(const std::string& name) const {
    int i = Param(name, AnimatorParameterType::Trigger);
    return i >= 0 && static_cast<size_t>(i) < _values.size() && _values[static_cast<size_t>(i)] != 0;
}

void Animator::Play(const std::string& state) {
    const int s = Controller ? Controller->StateIndex(state) : -1;
    if (s < 0) {
        Log::Warning("animator \"{}\": no state \"{}\"", GetSceneObject().Name, state);
        return;
    }
    // Cuts to the state without testing any transition, and restarts it if it is already current.
    Enter(s, 0);
}

const std::string& Animator::CurrentStateName() const {
    // The function returns a reference, so the "no state" answer needs a string that outlives the
    // call.
    static const std::string none;
    if (!Controller || _state < 0) return none;
    return Controller->States[static_cast<size_t>(_state)].Name;
}

float Animator::NormalizedTime() const {
    if (!Controller || _state < 0) return 0;
    const AnimationClip* clip = Controller->States[static_cast<size_t>(_state)].Clip;
    // A state without a usable clip counts as one second long, so exit times still work for it.
    const float length = clip && clip->Length > 0 ? clip->Length : 1.0f;
    // The result is not wrapped for looping clips: 3 seconds into a 2 second clip gives 1.5.
    return _stateTime / length;
}

bool Animator::Passes(const AnimatorController::Transition& t) const {
    // ExitTime is in clip lengths, so 0.75 on a 2 second clip is reached at 1.5 seconds. As the
    // time does not wrap, the test stays true in later loops.
    if (t.HasExitTime && NormalizedTime() < t.ExitTime) return false;
    // All conditions must hold; the first that fails, or that names an unknown parameter, rejects
    // the transition.
    for (const auto& c : t.Conditions) {
        const int i = Controller->ParameterIndex(c.Parameter);
        if (i < 0) return false;
        const float v = _values[static_cast<size_t>(i)];
        bool ok = false;
        switch (c.Mode) {
            case ConditionMode::If:
                ok = v != 0;
                break;
            case ConditionMode::IfNot:
                ok = v == 0;
                break;
            case ConditionMode::Greater:
                ok = v > c.Threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.Threshold;
                break;
            case ConditionMode::Equals:
                ok = v == c.Threshold;
                break;
            case ConditionMode::NotEqual:
                ok = v != c.Threshold;
                break;
        }
        if (!ok) return false;
    }
    // A transition with neither conditions nor exit time would fire every frame.
    return t.HasExitTime || !t.Conditions.empty();
}

// The state must be a valid index into the controller's States; both Start and Play check this,
// and Tick does so for its target.
void Animator::Enter(int state, float fade) {
    _state = state;
    _stateTime = 0;
    _transitionLeft = std::max(0.0f, fade);
    const auto& s = Controller->States[static_cast<size_t>(state)];
    if (!_mixer.IsBound()) _mixer.Bind(GetTransform());
    if (s.Clip) {
        _mixer.FadeTo(*s.Clip, fade, true);
        // The layer exists only after FadeTo. States that share a clip also share its layer, so
        // the speed of the state entered last applies.
        if (auto* layer = _mixer.Find(s.Clip)) layer->Speed = s.Speed;
    } else {
        // No clip: fade everything out and keep the pose where it ends.
        _mixer.Clear();
    }
}

void Animator::Tick(float dt) {
    if (!Controller || Controller->States.empty()) return;
    EnsureParameters();
    // Lets the animator be ticked before Start has run. The second check covers a controller whose
    // default state cannot be found.
    if (_state < 0) Start();
    if (_state < 0) return;
    // Speed scales the whole tick, so it shortens or stretches fades as well as clip playback.
    dt = std::max(0.0f, dt) * Speed;

    // Any-state transitions first, then the current state's, in the order the designer listed them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& t : Controller->Transitions) {
            const bool any = t.From == "Any";
            if (pass == 0 ? !any : (any || t.From != CurrentStateName())) continue;
            const int to = Controller->StateIndex(t.To);
            // An "Any" transition into the current state is skipped, or it would restart that
            // state on every tick while its conditions hold. A state may still list a transition
            // to itself.
            if (to < 0 || (any && to == _state)) continue;
            if (!Passes(t)) continue;
            // Triggers are cleared only once the whole transition has passed, so one that fails on
            // another condition leaves them set for later ticks.
            for (const auto& c : t.Conditions) {
                const int i = Controller->ParameterIndex(c.Parameter);
                if (Controller->Parameters[static_cast<size_t>(i)].Type == AnimatorParameterType::Trigger)
                    _values[static_cast<size_t>(i)] = 0;  // a trigger is used up by the transition it fires
            }
            Enter(to, t.Duration);
            // Ends the outer loop as well, so at most one transition fires per tick.
            pass = 2;
            break;
        }
    }

    // After a transition this already uses the new state and its speed. The mixer advances the
    // clip's layer by the same amount below, which keeps exit times in step with the pose.
    _stateTime += dt * Controller->States[static_cast<size_t>(_state)].Speed;
    _transitionLeft = std::max(0.0f, _transitionLeft - dt);
    _mixer.Advance(dt);
    _mixer.Apply();
}

}  // namespace engine
