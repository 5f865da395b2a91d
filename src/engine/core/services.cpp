/*
 * Holds the service table as a function-local static, built on first use, and registers its
 * clearing with ProcessState.
 */
#include "engine/core/services.h"

#include "engine/core/process_state.h"

namespace engine {

std::unordered_map<std::type_index, Services::Entry>& Services::Table() {
    static std::unordered_map<std::type_index, Entry> table;
    return table;
}

namespace {
[[maybe_unused]] const bool kReset = ProcessState::Register("services", [] { Services::Clear(); });
}  // namespace

}  // namespace engine
