// Fuzz target: the stored text of an owned-item list ("0;3;5;"). Any text restores to some list,
// and what the game writes for that list restores to the same list.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/services/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::int32_t> list;
    game::CollectionState::Parse(text, list);
    std::vector<std::int32_t> again;
    game::CollectionState::Parse(game::CollectionState::Format(list), again);
    if (again != list) std::abort();
    return 0;
}
