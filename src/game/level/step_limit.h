#pragma once
// How much game time one step of play may cover. A frame longer than that (a stalled phone, a frame
// at the time cap) is simulated as several steps (engine::Time::MaxStep), so no step moves anything
// further than the queries that guard it can see. Game sets the limit for its level every frame, so
// tuning changes apply at once.
namespace game {

class Configuration;

namespace Helper {

// Seconds, the smaller of:
// - the character runs at most half the obstacle scan's reach (ForwardDistance at Speed): every
//   wall is seen, and loses the run, while it is between half the reach and the reach ahead,
//   whatever the frame time; coins and gates pass through the scan's rays the same way;
// - a loose object sinks at most half the length of its ground probe (Gravity against
//   VerticalDistance and the probe's lead-in), so it cannot pass through a floor between two probes.
// 0 (no limit) when neither bounds it: nothing moves, or the scan reaches nowhere.
float LongestStep(const Configuration& configuration);

}  // namespace Helper
}  // namespace game
