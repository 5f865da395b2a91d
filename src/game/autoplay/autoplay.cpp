#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <span>

#include "ecs/world.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/ui/ui_module.h"
#include "game/core/components.h"
#include "game/core/configuration.h"
#include "game/core/cylinder_object.h"
#include "game/core/game_data.h"
#include "game/core/polar.h"
#include "game/motion/steering.h"

namespace game {
namespace {

// A contact id of its own, so the built-in finger never takes over a script's or the mouse's.
constexpr std::int64_t kAutoplayContact = -3;

// Frames the menu is left alone before the start tap: the level's first frames hide the loading
// cover and lay the menu out.
constexpr int kMenuWait = 20;

// How fast the finger drags: screen widths per second. A quick, ordinary swipe.
constexpr float kFingerSpeed = 1.5f;
// The finger keeps this share of the screen width away from either edge.
constexpr float kEdgeMargin = 0.04f;
// Where the finger holds by default, as shares of the screen: the lower middle, where a thumb rests.
constexpr glm::vec2 kGrip{0.5f, 0.72f};

// Degrees kept free beyond the scan's half width on each side of a lane: the dead band can leave
// the character a few degrees off the lane it steered to.
constexpr float kSideMargin = 3.0f;
// Units kept free ahead beyond what a turn needs: the scan loses the run at 0.5 units, and the turn
// starts a frame or two after the plan.
constexpr float kFrontMargin = 1.2f;
// Seconds before a planned turn gets going (the finger starts from rest, the dead band to cross).
constexpr float kReaction = 0.1f;

glm::vec3 Outward(float degrees) {
    const float a = glm::radians(degrees);
    return {std::cos(a), std::sin(a), 0};
}

// Coins and gates are never ground: the character's probe looks through them.
bool IsPickup(const engine::RaycastHit& hit) {
    return hit.Collider && Helper::PickupOn(hit.Collider->GetSceneObject());
}

int Modulo(std::int64_t value, int count) {
    const std::int64_t m = value % count;
    return static_cast<int>(m < 0 ? m + count : m);
}

}  // namespace

bool ReadAutoplayView(AutoplayView& view) {
    view = AutoplayView{};
    const GameData* data = engine::Services::Get<GameData>();
    const Configuration* configuration = engine::Services::Get<Configuration>();
    if (!data || !configuration) return false;
    view.State = data->State;
    view.CanRotate = data->CanRotate;
    view.InvertControl = data->InvertControl;
    view.TrackRadius = data->Radius;
    view.Speed = configuration->Speed;
    view.Sensitivity = configuration->RotationSensitivity;
    view.Threshold = configuration->ControlThreshold;
    view.ScanHalfSize = configuration->ForwardHalfSize;
    view.Mask = configuration->CollisionMask;
    const PlayerView* player = data->Player.Get();
    if (!player) return true;
    // An enemy's detector catches the character only on a layer that touches the character's.
    const int layer = player->GetSceneObject().Layer;
    for (int other = 0; other < 32; ++other)
        if (engine::Physics::LayersTouch(layer, other)) view.SenseMask |= 1u << static_cast<unsigned>(other);
    const ecs::Entity& entity = player->Entity;
    if (entity.IsNull() || !entity.IsAlive() || !entity.Has<Polar>()) return true;
    const Polar& polar = entity.Get<Polar>();
    view.HasPlayer = true;
    view.Angle = polar.Angle;
    view.Radius = polar.Radius;
    view.Z = polar.Z;
    if (entity.Has<Controllable>()) {
        view.Controllable = true;
        view.StartAngle = entity.Get<Controllable>().StartAngle;
    }
    return true;
}

// ---- AutoplayLookahead ----

int AutoplayLookahead::LaneOf(float angle) {
    const float offset = (Helper::WrapAngle180(angle) + 180.0f) / LaneStep;
    return Modulo(static_cast<std::int64_t>(std::lround(offset)), Lanes);
}

void AutoplayLookahead::Reset() {
    _rowId.fill(std::numeric_limits<std::int64_t>::min());
    _rays.Reset();
    _target.reset();
}

void AutoplayLookahead::FillRow(const AutoplayView& view, std::int64_t row) {
    const int slot = Modulo(row, Rows);
    _rowId[static_cast<std::size_t>(slot)] = row;
    const float radius = view.TrackRadius > 0 ? view.TrackRadius : view.Radius;
    const float z = static_cast<float>(row) * RowStep;
    // From a little above the surface to half a unit below it: a bridge's plank or a segment.
    constexpr float above = 0.4f, below = 0.5f;
    for (int bin = 0; bin < GroundBins; ++bin) {
        const glm::vec3 out = Outward(-180.0f + GroundStep * static_cast<float>(bin));
        const glm::vec3 origin = out * (radius + above) + glm::vec3(0, 0, z);
        const int count = engine::Physics::RaycastNonAlloc(origin, -out, above + below, std::span(_hits), view.Mask);
        bool ground = false;
        for (int h = 0; h < std::min(count, MaxHits) && !ground; ++h)
            ground = !IsPickup(_hits[static_cast<std::size_t>(h)]);
        _ground[static_cast<std::size_t>(slot)][static_cast<std::size_t>(bin)] = ground;
    }
}

std::int64_t AutoplayLookahead::FirstGap(int bin, std::int64_t first, std::int64_t last) const {
    // Ground on both samples either side: the lane lies over the plank, not at its edge.
    const auto b0 = static_cast<std::size_t>(bin), b1 = static_cast<std::size_t>((bin + 1) % GroundBins);
    for (std::int64_t row = first; row <= last; ++row) {
        const auto slot = static_cast<std::size_t>(Modulo(row, Rows));
        if (_rowId[slot] != row) continue;  // not sampled: nothing known against it
        if (!_ground[slot][b0] || !_ground[slot][b1]) return row;
    }
    return last + 1;
}

float AutoplayLookahead::Plan(const AutoplayView& view, float turnRate) {
    const std::int64_t first = static_cast<std::int64_t>(std::floor(view.Z / RowStep));
    const std::int64_t last = first + static_cast<std::int64_t>(std::ceil(Distance / RowStep));
    for (std::int64_t row = first; row <= last; ++row)
        if (_rowId[static_cast<std::size_t>(Modulo(row, Rows))] != row) FillRow(view, row);

    const AutoplayLaneRays::Eye eye{view.Radius, view.Z, view.Mask, view.SenseMask};
    _rays.Look(eye, std::span(_ray));

    // The first gap ahead over each pair of ground samples.
    std::array<std::int64_t, GroundBins> gap;
    for (int bin = 0; bin < GroundBins; ++bin) gap[static_cast<std::size_t>(bin)] = FirstGap(bin, first, last);

    // A lane is as free as every ray within the scan's half width of it (at its lowest row, where
    // that width spans the most degrees), plus a margin; and no further than the next gap.
    const float half =
        glm::degrees(view.ScanHalfSize / std::max(view.Radius + AutoplayLaneRays::Heights[0], 0.5f)) + kSideMargin;
    const int reach = static_cast<int>(std::ceil(half / LaneStep));
    for (int lane = 0; lane < Lanes; ++lane) {
        float free = Distance;
        for (int j = lane - reach; j <= lane + reach; ++j)
            free = std::min(free, _ray[static_cast<std::size_t>(Modulo(j, Lanes))]);
        const float offset = (Helper::WrapAngle180(LaneAngle(lane)) + 180.0f) / GroundStep;
        const std::int64_t row =
            gap[static_cast<std::size_t>(Modulo(static_cast<std::int64_t>(std::floor(offset)), GroundBins))];
        if (row <= last) free = std::min(free, std::max(0.0f, static_cast<float>(row) * RowStep - view.Z));
        _free[static_cast<std::size_t>(lane)] = free;
    }

    // Lanes the character can turn to: every lane on the way stays free for as long as the turn
    // takes to reach it. Sweep counts lanes from the current one; -1 is out of reach.
    const int here = LaneOf(view.Angle);
    const float rate = std::max(turnRate, 1.0f);
    std::array<int, Lanes> sweep;
    sweep.fill(-1);
    sweep[static_cast<std::size_t>(here)] = 0;
    for (const int direction : {-1, 1}) {
        for (int s = 1; s <= Lanes / 2; ++s) {
            const int lane = Modulo(here + direction * s, Lanes);
            const float travel = view.Speed * (kReaction + LaneStep * static_cast<float>(s) / rate);
            if (_free[static_cast<std::size_t>(lane)] < travel + kFrontMargin) break;
            int& best = sweep[static_cast<std::size_t>(lane)];
            if (best < 0 || s < best) best = s;
        }
    }

    const float clear = Distance - 1e-3f;
    auto freeAt = [&](int lane) { return _free[static_cast<std::size_t>(lane)]; };
    auto reachable = [&](int lane) { return sweep[static_cast<std::size_t>(lane)] >= 0; };
    if (_target) {
        const int lane = LaneOf(*_target);
        if (reachable(lane) && freeAt(lane) >= clear) return *_target;
    }

    // The nearest lane free as far as the look-ahead goes; failing that, the freest one in reach.
    int choice = -1;
    for (int lane = 0; lane < Lanes; ++lane) {
        if (!reachable(lane) || freeAt(lane) < clear) continue;
        if (choice < 0 || sweep[static_cast<std::size_t>(lane)] < sweep[static_cast<std::size_t>(choice)])
            choice = lane;
    }
    if (choice < 0) {
        for (int lane = 0; lane < Lanes; ++lane) {
            if (!reachable(lane)) continue;
            if (choice < 0 || freeAt(lane) > freeAt(choice) + 0.25f ||
                (freeAt(lane) > freeAt(choice) - 0.25f &&
                 sweep[static_cast<std::size_t>(lane)] < sweep[static_cast<std::size_t>(choice)]))
                choice = lane;
        }
        // Keep the lane steered to while it is about as good: switching back and forth helps nothing.
        if (_target) {
            const int lane = LaneOf(*_target);
            if (reachable(lane) && freeAt(lane) >= freeAt(choice) - 1.0f) return *_target;
        }
    }
    _target = LaneAngle(choice);
    return *_target;
}

// ---- AutoplayInputSource ----

AutoplayInputSource::AutoplayInputSource() { _lookahead.Reset(); }

void AutoplayInputSource::PlayOn() {
    _stopped = false;
    _stoppedIn = States::None;
    _tapped = false;
    _menuFrames = 0;
    _regrip = false;
    _lookahead.Reset();
    _anchorX.reset();
}

nlohmann::json AutoplayInputSource::ToJson() const {
    return {{"Taps", _taps},
            {"Presses", _presses},
            {"Regrips", _regrips},
            {"FramesSteered", _framesSteered},
            {"FingerDown", _down},
            {"Stopped", _stopped},
            {"StoppedIn", _stopped ? nlohmann::json(NameOf(_stoppedIn)) : nlohmann::json()}};
}

void AutoplayInputSource::Lift(engine::InputState& state) {
    if (!_down) return;
    state.ContactUp(kAutoplayContact, _finger);
    _down = false;
}

void AutoplayInputSource::Press(engine::InputState& state, glm::vec2 at) {
    _finger = at;
    state.ContactDown(kAutoplayContact, at);
    _down = true;
    _pressedThisFrame = true;
}

glm::vec2 AutoplayInputSource::FreePoint(glm::vec2 preferred, glm::vec2 screen) const {
    static constexpr std::array<glm::vec2, 8> fallbacks{
        glm::vec2{0.5f, 0.6f},  glm::vec2{0.5f, 0.5f}, glm::vec2{0.5f, 0.82f}, glm::vec2{0.3f, 0.72f},
        glm::vec2{0.7f, 0.72f}, glm::vec2{0.5f, 0.4f}, glm::vec2{0.3f, 0.5f},  glm::vec2{0.7f, 0.5f}};
    const engine::UiModule& ui = engine::UiModule::Instance();
    if (!ui.GraphicAt(preferred)) return preferred;
    for (const glm::vec2& share : fallbacks)
        if (const glm::vec2 p = share * screen; !ui.GraphicAt(p)) return p;
    return preferred;
}

void AutoplayInputSource::FollowAnchor(const AutoplayView& view) {
    // ControlSystem ran in the last frame only if that frame began in Playing.
    if (_lastState != States::Playing) return;
    if (!_down) {
        _anchorX.reset();
        return;
    }
    if (_pressedThisFrame || !_anchorX) {
        _anchorX = _finger.x;
        return;
    }
    // A drag past the dead band with a wall at the side was refused: the game anchors again where
    // the finger is in the next frame.
    if (Helper::PastDeadBand(_finger.x - *_anchorX, view.Threshold) && !view.CanRotate) _anchorX.reset();
}

void AutoplayInputSource::Steer(engine::InputState& state, const AutoplayView& view) {
    const glm::vec2 screen(state.ScreenSize());
    const float width = screen.x;
    if (!(width > 0) || !(view.Sensitivity > 0)) return;
    if (!_anchorX) {
        // Re-anchored this frame at the finger, which stays put for it.
        _anchorX = _finger.x;
        return;
    }
    ++_framesSteered;

    const float target = _lookahead.Plan(view, kFingerSpeed * view.Sensitivity);
    // The turn the drag must add to the anchored angle, and where the finger must be for it.
    const float turn = Helper::WrapAngle180(target - view.StartAngle);
    const float wanted =
        *_anchorX + Helper::SteeringDrag(turn, view.Threshold, width, view.Sensitivity, view.InvertControl);

    const float lo = width * kEdgeMargin, hi = width - width * kEdgeMargin;
    const float reachable = std::clamp(wanted, lo, hi);
    const float dt = engine::Time::Delta() > 0 ? engine::Time::Delta() : 1.0f / 60.0f;
    const float step = kFingerSpeed * width * dt;
    const float x = _finger.x + std::clamp(reachable - _finger.x, -step, step);
    if (reachable != wanted && std::abs(_finger.x - reachable) < 0.5f) {
        // At the screen's edge with more turn to go: let go, and take hold again at the middle.
        Lift(state);
        _regrip = true;
        return;
    }
    if (x != _finger.x) {
        _finger.x = x;
        state.ContactMove(kAutoplayContact, _finger);
    }
}

void AutoplayInputSource::Poll(engine::InputState& state) {
    AutoplayView view;
    const bool level = ReadAutoplayView(view);
    const glm::vec2 screen(state.ScreenSize());

    if (_stopped || !level) {
        Lift(state);
        _pressedThisFrame = false;
        if (!level) _lastState = States::None;
        return;
    }

    if (view.HasPlayer) {
        _lastDepth = view.Z;
        _lastAngle = view.Angle;
    }
    if (view.State == States::Playing) {
        if (_lastState != States::Playing) {
            _lookahead.Reset();
            _anchorX.reset();
        }
        FollowAnchor(view);
    }
    _pressedThisFrame = false;

    switch (view.State) {
        case States::BeforeStart:
            if (_down) {
                Lift(state);  // the start tap, if the menu did not take it
                _tapped = false;
                _menuFrames = 0;
            } else if (++_menuFrames >= kMenuWait) {
                Press(state, FreePoint(kGrip * screen, screen));
                _tapped = true;
                ++_taps;
            }
            break;
        case States::Playing:
            if (_tapped) {
                // The start tap lifts; the run's hold is a press of its own.
                Lift(state);
                _tapped = false;
            } else if (!_down) {
                Press(state, FreePoint(kGrip * screen, screen));
                ++(_regrip ? _regrips : _presses);
                _regrip = false;
            } else if (view.HasPlayer && view.Controllable) {
                Steer(state, view);
            }
            break;
        case States::Lose:
        case States::Win:
            Lift(state);
            _stopped = true;
            _stoppedIn = view.State;
            engine::Log::Info("autoplay: the run ended in {} at depth {:.2f}, angle {:.1f}; the built-in player stops",
                              NameOf(view.State), _lastDepth, _lastAngle);
            break;
        default:
            // FinalAnimation: the finish line is behind; nothing for a finger to do until the end.
            Lift(state);
            break;
    }
    _lastState = view.State;
}

}  // namespace game
