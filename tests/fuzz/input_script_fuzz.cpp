// Fuzz target: the input-script parser, and the first frames of what it accepts played into the
// input state. A refusal must be one visible line naming the file and line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/input/scripted_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::ScriptedInputSource script;
    std::string error;
    if (!script.Parse(text, "fuzz.script", error)) {
        if (!error.starts_with("fuzz.script:")) std::abort();
        for (const char c : error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
        return 0;
    }
    engine::InputState state;
    const int64_t frames = std::min<int64_t>(script.LastFrame(), 120);
    for (int64_t frame = 0; frame < frames; ++frame) {
        state.NextFrame();
        script.Poll(state);
    }
    return 0;
}
