#include "engine/input/input_module.h"

namespace engine {

InputModule::InputModule(glm::ivec2 screenSize) {
    Input::Current().Reset();
    Input::Current().SetScreenSize(screenSize);
}

InputModule::~InputModule() = default;

void InputModule::AddSource(std::unique_ptr<IInputSource> source) {
    if (source) _sources.push_back(std::move(source));
}

void InputModule::BeginFrame() {
    InputState& state = Input::Current();
    state.NextFrame();
    for (auto& source : _sources) source->Poll(state);
}

void InputModule::NextStep() { Input::Current().NextStep(); }

}  // namespace engine
