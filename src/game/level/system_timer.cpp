/*
 * Times the run systems by index: the constructor gets one section per system, BeforeRun keeps the
 * token from Begin and AfterRun hands it to End, so the two must be called in pairs.
 */
#include "game/level/system_timer.h"

#include <typeinfo>

#include "engine/core/frame_stats.h"

namespace game {

SystemTimer::SystemTimer(const ecs::Systems& systems) {
    _sections.reserve(systems.RunSystemCount());
    for (std::size_t i = 0; i < systems.RunSystemCount(); ++i) {
        const auto& system = systems.RunSystem(i);
        _sections.push_back(engine::FrameStats::Section(typeid(system)));
    }
    _tokens.assign(_sections.size(), -1);
}

void SystemTimer::BeforeRun(std::size_t index) { _tokens[index] = engine::FrameStats::Begin(_sections[index]); }

void SystemTimer::AfterRun(std::size_t index) { engine::FrameStats::End(_tokens[index]); }

}  // namespace game
