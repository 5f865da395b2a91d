#pragma once
// Timelines: keyframed tracks of position, rotation, scale, activation and colour on objects below
// the player, and event keys that call a named operation of a behaviour ("FinalCube.OnFinish").
//
// Playing advances in Update (game time). An event key fires once each time the play head passes it
// while playing: keys in (previous time, new time], plus keys at exactly the start when play begins
// there. Setting the time and evaluating (scrubbing) fires nothing.
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace engine {

enum class TimelineProperty { Position, Rotation, Scale, Active, Color };
template <>
struct EnumNames<TimelineProperty> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Position", "Rotation", "Scale", "Active", "Color"};
        return n;
    }
};
enum class TimelineWrap { Hold, Loop };
template <>
struct EnumNames<TimelineWrap> {
    static std::span<const char* const> Get() {
        static const char* const n[] = {"Hold", "Loop"};
        return n;
    }
};

struct TimelineKey {
    float Time = 0;
    glm::vec3 Vector{0};  // position, scale, or rotation in Euler degrees
    glm::vec4 Color{1, 1, 1, 1};
    bool Active = true;  // activation tracks step: the last key at or before the time rules
    void Reflect(Reflector& r) {
        r("Time", Time);
        r("Vector", Vector);
        r("Color", Color);
        r("Active", Active);
    }
};

struct TimelineTrack {
    std::string Target;  // path below the player's object; "" is the object itself
    TimelineProperty Property = TimelineProperty::Position;
    std::vector<TimelineKey> Keys;
    void Reflect(Reflector& r) {
        r("Target", Target);
        r("Property", Property);
        r("Keys", Keys);
    }
};

struct TimelineEvent {
    float Time = 0;
    std::string Target;     // path below the player's object; "" is the object itself
    std::string Component;  // registered type name of the behaviour
    std::string Operation;  // registered operation name
    void Reflect(Reflector& r) {
        r("Time", Time);
        r("Target", Target);
        r("Component", Component);
        r("Operation", Operation);
    }
};

// Asset type "Timeline".
class TimelineAsset : public Asset {
public:
    float Duration = 1;
    std::vector<TimelineTrack> Tracks;
    std::vector<TimelineEvent> Events;
    void Reflect(Reflector& r) override;
};

// Named operations event keys may call, by component type name: registered once at start, next to
// the component's own registration.
class TimelineOperations {
public:
    using Operation = void (*)(Component&);
    static void Register(const std::string& component, const std::string& operation, Operation op);
    static Operation Find(const std::string& component, const std::string& operation);
    // How a colour key reaches an object (a renderer's base colour, a screen image's tint). Each
    // handler returns true when it applied the colour; the first that does wins.
    using ColorHandler = bool (*)(SceneObject&, const glm::vec4&);
    static void AddColorHandler(ColorHandler handler);
    static bool ApplyColor(SceneObject& object, const glm::vec4& color);
};

class TimelinePlayer : public Behaviour {
public:
    SPINSHOT_COMPONENT(TimelinePlayer)
    TimelineAsset* Timeline = nullptr;
    bool PlayOnAwake = false;
    TimelineWrap Wrap = TimelineWrap::Hold;

    void Reflect(Reflector& r) override;
    void Start() override;
    void Update() override;

    // Plays from the current time (from 0 when it had reached the end).
    void Play();
    void Pause() { _playing = false; }
    // Stops and rewinds to 0 without evaluating.
    void Stop();
    void SetTime(float t);
    float GetTime() const { return _time; }
    float Duration() const { return Timeline ? Timeline->Duration : 0; }
    bool IsPlaying() const { return _playing; }
    // Poses every track at the current time.
    void Evaluate();
    // Runs when a Hold timeline reaches its end while playing.
    std::function<void()> Stopped;

    // Advances a playing timeline by dt: fires passed event keys, then evaluates (Update uses Time::Delta()).
    void Tick(float dt);

private:
    void Bind();
    void FireEvents(float from, float to, bool includeFrom);
    std::vector<Ref<SceneObject>> _bound;  // per track; bound once
    bool _isBound = false;
    bool _playing = false;
    bool _fromStart = false;
    float _time = 0;
};

}  // namespace engine
