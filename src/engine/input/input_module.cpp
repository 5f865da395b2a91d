#include "engine/input/input_module.h"

#include <typeinfo>

#include "engine/core/frame_stats.h"

namespace engine {

InputModule::InputModule(glm::ivec2 screenSize) {
    Input::Current().Reset();
    Input::Current().SetScreenSize(screenSize);
}

InputModule::~InputModule() = default;

void InputModule::AddSource(std::unique_ptr<IInputSource> source) {
    if (!source) return;
    // Each source is a section of the frame statistics of its own: the built-in player thinks there.
    const IInputSource& added = *source;
    _sourceSections.push_back(FrameStats::Section(typeid(added)));
    _sources.push_back(std::move(source));
}

void InputModule::BeginFrame() {
    InputState& state = Input::Current();
    state.NextFrame();
    for (std::size_t i = 0; i < _sources.size(); ++i) {
        FrameStats::Scope timed(_sourceSections[i]);
        _sources[i]->Poll(state);
    }
}

void InputModule::NextStep() { Input::Current().NextStep(); }

}  // namespace engine
