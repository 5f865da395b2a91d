#pragma once
// Character animation: clips that move the transforms of a character's parts (run cycle, idle,
// death, jump, win), a clip player with cross-fades, and a state-machine animator driven by bool,
// trigger, float and integer parameters set by name.
//
// Both players advance in Update (step 3) with the game clock and write the local position,
// rotation and scale of the parts the clips name by path below the player's object ("Body/ArmL").
// While clips fade, every channel is the weighted mix of the clips playing; a clip that does not
// animate a channel pulls it towards the pose the part had when the player started.
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace engine {

enum class ClipProperty { Position, Rotation, Scale };
template <>
struct EnumNames<ClipProperty> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Position", "Rotation", "Scale"};
        return n;
    }
};

struct ClipKey {
    float Time = 0;
    glm::vec3 Value{0};  // rotation: Euler angles in degrees
    void Reflect(Reflector& r) {
        r("Time", Time);
        r("Value", Value);
    }
};

struct ClipTrack {
    std::string Path;  // below the player's object; "" is the object itself
    ClipProperty Property = ClipProperty::Position;
    std::vector<ClipKey> Keys;  // linear between keys (rotations: spherical)
    void Reflect(Reflector& r) {
        r("Path", Path);
        r("Property", Property);
        r("Keys", Keys);
    }
};

// Asset type "AnimationClip".
class AnimationClip : public Asset {
public:
    float Length = 1;  // seconds; a clip longer than its last key holds the last pose
    bool Loop = true;
    std::vector<ClipTrack> Tracks;
    void Reflect(Reflector& r) override;

    // The track's value at `time` seconds (already wrapped or clamped by the caller).
    static glm::vec3 SampleVector(const ClipTrack& track, float time);
    static glm::quat SampleRotation(const ClipTrack& track, float time);
    // Local clip time for `elapsed` seconds of play: wrapped when looping, else held at the end.
    float LocalTime(float elapsed) const;
};

// The blend of weighted clips onto one object tree; shared by ClipPlayer and Animator.
class ClipMixer {
public:
    struct Layer {
        const AnimationClip* Clip = nullptr;
        float Time = 0;  // seconds played
        float Speed = 1;
        float Weight = 0;
        float FadeRate = 0;  // weight per second, signed; 0 = steady
        float TargetWeight = 0;
        std::vector<int> ChannelOfTrack;  // per track of Clip
    };

    void Bind(Transform& root);
    bool IsBound() const { return _root.Get() != nullptr; }
    // The layer playing `clip`, added at weight 0 when absent.
    Layer& Ensure(const AnimationClip& clip);
    Layer* Find(const AnimationClip* clip);
    // Fades every other layer out and this one in over `fade` seconds (0: at once).
    void FadeTo(const AnimationClip& clip, float fade, bool restart);
    void Advance(float dt);
    void Apply();
    const std::vector<Layer>& Layers() const { return _layers; }
    void Clear() { _layers.clear(); }

private:
    struct Channel {
        Ref<Transform> Target;
        std::string Path;
        ClipProperty Property;
        glm::vec3 RestVector{0};
        glm::quat RestRotation{1, 0, 0, 0};
    };
    int ChannelFor(const ClipTrack& track);
    Ref<Transform> _root;
    std::vector<Channel> _channels;
    std::vector<Layer> _layers;
    // Per-channel accumulation, sized with the channels so a frame allocates nothing.
    std::vector<glm::vec3> _sumVector;
    std::vector<glm::quat> _sumRotation;
    std::vector<float> _sumWeight;
};

// Named clips cross-faded on demand. The other clips fade out as the new one fades in.
class ClipPlayer : public Behaviour {
public:
    SPINSHOT_COMPONENT(ClipPlayer)
    struct Entry {
        std::string Name;
        AnimationClip* Clip = nullptr;
        void Reflect(Reflector& r) {
            r("Name", Name);
            r("Clip", Clip);
        }
    };
    std::vector<Entry> Clips;
    std::string PlayOnStart;  // clip played at once when the object starts ("" for none)

    void Reflect(Reflector& r) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // Starts `name` at full weight at once; every other clip stops. Returns false for an unknown name.
    bool Play(const std::string& name);
    // Fades `name` in and every other clip out over `fade` seconds; a clip already playing keeps its time.
    bool CrossFade(const std::string& name, float fade = 0.3f);
    void Stop();
    float Weight(const std::string& name) const;
    bool IsPlaying(const std::string& name) const;
    // Advances by dt and writes the pose (Update does this with Time::Delta()).
    void Tick(float dt);

private:
    const AnimationClip* Lookup(const std::string& name) const;
    ClipMixer _mixer;
};

enum class AnimatorParameterType { Bool, Trigger, Float, Int };
template <>
struct EnumNames<AnimatorParameterType> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Bool", "Trigger", "Float", "Int"};
        return n;
    }
};
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
template <>
struct EnumNames<ConditionMode> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};
        return n;
    }
};

// Asset type "AnimatorController": parameters, states with clips, and transitions.
class AnimatorController : public Asset {
public:
    struct Parameter {
        std::string Name;
        AnimatorParameterType Type = AnimatorParameterType::Bool;
        float Default = 0;
        void Reflect(Reflector& r) {
            r("Name", Name);
            r("Type", Type);
            r("Default", Default);
        }
    };
    struct State {
        std::string Name;
        AnimationClip* Clip = nullptr;  // a state without a clip holds the pose
        float Speed = 1;
        void Reflect(Reflector& r) {
            r("Name", Name);
            r("Clip", Clip);
            r("Speed", Speed);
        }
    };
    struct Condition {
        std::string Parameter;
        ConditionMode Mode = ConditionMode::If;
        float Threshold = 0;
        void Reflect(Reflector& r) {
            r("Parameter", Parameter);
            r("Mode", Mode);
            r("Threshold", Threshold);
        }
    };
    struct Transition {
        std::string From;  // "Any" for a transition from every state (never to the state it is in)
        std::string To;
        std::vector<Condition> Conditions;
        bool HasExitTime = false;
        float ExitTime = 1;      // normalised time of From at which it may leave
        float Duration = 0.25f;  // cross-fade seconds
        void Reflect(Reflector& r) {
            r("From", From);
            r("To", To);
            r("Conditions", Conditions);
            r("HasExitTime", HasExitTime);
            r("ExitTime", ExitTime);
            r("Duration", Duration);
        }
    };
    std::vector<Parameter> Parameters;
    std::vector<State> States;
    std::string DefaultState;  // "" = the first state
    std::vector<Transition> Transitions;
    void Reflect(Reflector& r) override;

    int StateIndex(const std::string& name) const;
    int ParameterIndex(const std::string& name) const;
    // "" when the controller is usable, else what is wrong (unknown states or parameters).
    std::string Validate() const;
};

class Animator : public Behaviour {
public:
    SPINSHOT_COMPONENT(Animator)
    AnimatorController* Controller = nullptr;
    float Speed = 1;

    void Reflect(Reflector& r) override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // Unknown names are ignored with one log line per name.
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    // A trigger stays set until a transition uses it.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;

    // Jumps to a state at once.
    void Play(const std::string& state);
    const std::string& CurrentStateName() const;
    bool IsInTransition() const { return _transitionLeft > 0; }
    // Normalised time of the current state (1 = one full length played).
    float NormalizedTime() const;

    // Takes transitions, advances clips by dt and writes the pose (Update does this with Time::Delta()).
    void Tick(float dt);

private:
    void EnsureParameters();
    int Param(const std::string& name, AnimatorParameterType type) const;
    bool Passes(const AnimatorController::Transition& t) const;
    void Enter(int state, float fade);
    std::vector<float> _values;
    int _state = -1;
    float _stateTime = 0;
    float _transitionLeft = 0;
    ClipMixer _mixer;
    mutable std::vector<std::string> _warned;
};

}  // namespace engine
