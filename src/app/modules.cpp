#include "app/modules.h"

#include "engine/anim/anim_module.h"
#include "engine/audio/audio_module.h"
#include "engine/core/runtime.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_module.h"
#include "engine/render/render_module.h"
#include "engine/rx/dispatch.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_module.h"

namespace app {

void InstallModules(const EngineModules& m) {
    engine::Runtime& runtime = engine::Runtime::Get();
    // One line a module, aligned as a table: clang-format would break the columns apart.
    // clang-format off
    runtime.AddModule(m.Input);                            // platform events into this frame's input, first
    runtime.AddModule(m.Physics);                          // fixed steps; contact and trigger events after each
    runtime.AddModule(&engine::AnimModule::Instance());    // tweens and the camera brain move things before the UI
    runtime.AddModule(&engine::RxModule::Instance());      // posted work, then due timers
    if (m.Audio) runtime.AddModule(m.Audio);               // clips play through it; waiting music starts
    runtime.AddModule(&engine::KeyValueStore::Default());  // save-file writes a busy file refused, tried again
    runtime.AddModule(&engine::UiModule::Instance());      // layout and pointer routing; the screen's draw list
    if (m.Render) runtime.AddModule(m.Render);             // draws what every other module left: last
    // clang-format on
}

}  // namespace app
