#pragma once
// Feeds the frame statistics with the time of each system of the level's frame group: one section a
// system, named after its type, nested inside the behaviours' section that runs the group.
#include <cstddef>
#include <vector>

#include "ecs/systems.h"

namespace game {

class SystemTimer final : public ecs::RunTimer {
public:
    // Registers a section for each run system of the initialised group.
    explicit SystemTimer(const ecs::Systems& systems);
    void BeforeRun(std::size_t index) override;
    void AfterRun(std::size_t index) override;

private:
    std::vector<int> _sections;
    std::vector<int> _tokens;
};

}  // namespace game
