#include "engine/core/process_state.h"

#include <algorithm>

namespace engine::ProcessState {
namespace {

struct Entry {
    const char* Name;
    Reset Run;
    ResetStage Stage;
};

// Made on first use: registrations run during static initialisation, in any order of files.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

// Scenes first; a stable sort keeps registration order within a stage.
std::vector<Entry> InRunOrder() {
    std::vector<Entry> ordered = Entries();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) { return a.Stage < b.Stage; });
    return ordered;
}

}  // namespace

bool Register(const char* name, Reset reset, ResetStage stage) {
    Entries().push_back({name, reset, stage});
    return true;
}

void ResetAll() {
    for (const Entry& e : InRunOrder()) e.Run();
}

std::vector<const char*> Names() {
    std::vector<const char*> names;
    for (const Entry& e : InRunOrder()) names.push_back(e.Name);
    return names;
}

}  // namespace engine::ProcessState
