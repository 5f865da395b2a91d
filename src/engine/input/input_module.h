#pragma once
// The input module: step 1 of the frame. Its BeginFrame starts a new InputState frame and lets each
// source, in the order added, feed the events that arrived since the last frame. Later steps of a
// long frame see what is held, but no press, lift or key a second time.
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace engine {

// Where input comes from: the platform (SDL events) or a script. A source only writes the state it
// is given; it never reads Input.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    virtual void Poll(InputState& state) = 0;
};

class InputModule final : public RuntimeModule {
public:
    // `screenSize` is what Input::ScreenSize answers until a source knows better (headless runs keep
    // it: the --window size).
    explicit InputModule(glm::ivec2 screenSize = {540, 960});
    ~InputModule() override;

    void AddSource(std::unique_ptr<IInputSource> source);
    void BeginFrame() override;
    void NextStep() override;

private:
    std::vector<std::unique_ptr<IInputSource>> _sources;
    std::vector<int> _sourceSections;
};

}  // namespace engine
