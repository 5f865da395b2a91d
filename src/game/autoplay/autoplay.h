#pragma once
// The built-in player of --autoplay, for level testing: it plays a level only through the pointer,
// as a finger would, so a level it finishes is one a player can finish with the same controls.
//
// It is an input source (added after every other source, so its pointer is the one of the frame).
// At the start of each frame it reads what the last frame left: the state, the character's Polar and
// steering, and the track ahead through physics queries, and decides what the finger does:
//
//   BeforeStart     waits a moment, then taps once on a point of the screen no control covers;
//   Playing         holds the finger down (fire) and drags sideways to steer to a clear angle;
//   FinalAnimation  lets go and watches;
//   Lose, Win       lets go and does nothing more for the rest of the run.
//
// Steering mirrors ControlSystem's rule (a drag anchored where the finger went down or was last
// refused; the angle is the anchored angle plus the drag times RotationSensitivity per screen width,
// nothing inside the ControlThreshold dead band), so the finger is put where the wanted angle lies.
// The finger moves at a bounded speed, stays on the screen, and lifts and presses again at the middle
// when a turn needs more than the screen's width.
//
// Looking ahead: a lane is an angle around the cylinder. For every lane (2 degrees apart) rays run
// forward from the character's depth at the heights of the obstacle scan's rows, on the scan's
// layers, and the nearest hit the scan would count as blocking gives the lane's free distance
// (AutoplayLaneRays, which casts a ray again only when what it met may have changed); a lane is as
// free as its neighbours within the character's half width. A gap is where rays cast towards the
// axis find no ground; ground is sampled once per half unit of depth, every 5 degrees, as the
// character approaches, and kept in a ring. The character steers to the nearest lane that is free
// as far as it looks, when every lane on the way there stays free for as long as the turn takes;
// with no such lane, to the freest one it can reach.
//
// Allocates nothing after construction: every ray writes into fixed arrays owned by the source.
#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/input/input_module.h"
#include "engine/physics/physics.h"
#include "game/autoplay/lane_rays.h"
#include "game/core/enums.h"

namespace game {

// What the built-in player reads of the level after the last frame.
struct AutoplayView {
    States State = States::None;
    bool HasPlayer = false;
    float Angle = 0, Radius = 0, Z = 0;  // the character's Polar
    bool Controllable = false;
    float StartAngle = 0;    // Controllable.StartAngle: where the current drag is anchored
    bool CanRotate = false;  // the last frame's side scan allowed steering
    bool InvertControl = false;
    float TrackRadius = 0;  // GameData.Radius
    float Speed = 0;        // Configuration values the steering and the look-ahead use
    float Sensitivity = 0;
    int Threshold = 0;
    float ScanHalfSize = 0;       // ForwardHalfSize: half the scan's square
    std::uint32_t Mask = 0;       // CollisionMask
    std::uint32_t SenseMask = 0;  // layers whose triggers can meet the character's layer
};

// Reads the view from the level registered in the service registry; false when no level runs.
bool ReadAutoplayView(AutoplayView& view);

// The look-ahead: which angle the character should be at, from rays into the level.
class AutoplayLookahead {
public:
    static constexpr int Lanes = AutoplayLaneRays::Lanes;
    static constexpr float LaneStep = AutoplayLaneRays::LaneStep;
    static constexpr int GroundBins = 72;  // 5 degrees apart, bin 0 at -180
    static constexpr float GroundStep = 5.0f;
    static constexpr int Rows = 64;  // ground rows kept, half a unit of depth apart
    static constexpr float RowStep = 0.5f;
    static constexpr float Distance = AutoplayLaneRays::Distance;
    static constexpr int MaxHits = 24;

    // Forgets the ground seen (a new level).
    void Reset();
    // The angle (degrees, -180..180) to steer to this frame. `turnRate` is the steering speed the
    // finger can give, in degrees per second.
    float Plan(const AutoplayView& view, float turnRate);

    static int LaneOf(float angle);
    static float LaneAngle(int lane) { return AutoplayLaneRays::LaneAngle(lane); }

private:
    void FillRow(const AutoplayView& view, std::int64_t row);
    // The first row from `first` to `last` where a lane over the pair of ground bins from `bin`
    // has no ground under it, or `last` + 1.
    std::int64_t FirstGap(int bin, std::int64_t first, std::int64_t last) const;

    AutoplayLaneRays _rays;
    std::array<float, Lanes> _ray{};   // nearest blocking hit straight ahead of each lane
    std::array<float, Lanes> _free{};  // free distance of each lane
    std::array<std::int64_t, Rows> _rowId{};
    std::array<std::array<bool, GroundBins>, Rows> _ground{};
    std::array<engine::RaycastHit, MaxHits> _hits{};
    std::optional<float> _target;  // angle steered to, kept while it stays the right choice
};

class AutoplayInputSource final : public engine::IInputSource {
public:
    AutoplayInputSource();
    void Poll(engine::InputState& state) override;
    // Takes up the next level after a run ended (a series of levels): taps at its menu and plays.
    void PlayOn();

    // What the finger did, for the dump: {"Taps", "Presses", "Regrips", "FramesSteered", "FingerDown",
    // "Stopped", "StoppedIn"}. Taps are start taps at the menu, Presses the holds of a run (Regrips of
    // them after running out of screen), FramesSteered the frames the finger was held while the
    // character could be steered, StoppedIn the state that ended the run (null while playing on).
    nlohmann::json ToJson() const;

private:
    void Lift(engine::InputState& state);
    void Press(engine::InputState& state, glm::vec2 at);
    // Where the anchor of the game's drag is after the last frame, from what the finger did then.
    void FollowAnchor(const AutoplayView& view);
    void Steer(engine::InputState& state, const AutoplayView& view);
    // A point on the screen away from every control, near `preferred` when it can be.
    glm::vec2 FreePoint(glm::vec2 preferred, glm::vec2 screen) const;

    AutoplayLookahead _lookahead;
    bool _stopped = false;
    bool _down = false;
    bool _pressedThisFrame = false;  // the last poll put the finger down
    bool _tapped = false;            // the start tap was made; it lifts in the next frame
    int _menuFrames = 0;             // frames seen at the menu
    States _lastState = States::None;
    glm::vec2 _finger{0.0f};
    std::optional<float> _anchorX;  // the game's drag anchor, as its rule places it
    std::int64_t _framesSteered = 0;
    int _taps = 0, _presses = 0, _regrips = 0;
    bool _regrip = false;  // the finger let go at the screen's edge and takes hold again
    States _stoppedIn = States::None;
    // Where the character last stood on the cylinder: the finale takes it off, so a won run is
    // reported where the finish line took it over.
    float _lastDepth = 0, _lastAngle = 0;
};

}  // namespace game
