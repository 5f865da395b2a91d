#pragma once
// UI: the root of every screen. Made once from Configuration.UI by Helper::InitializeUi and kept for the
// whole process.
//
// Stand-in root: it survives scene loads and answers ResetState; the screens hang under it.
#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "game/ui/screens.h"

namespace game {

class UI final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(UI)

    engine::Ref<game::GameScreen> GameScreen;
    engine::Ref<game::LoseScreen> LoseScreen;
    engine::Ref<game::WinScreen> WinScreen;
    engine::Ref<game::MenuScreen> MenuScreen;

    void Reflect(engine::Reflector& r) override;

    void Start() override;
    // Hides the run screens at the start of every level.
    void ResetState();

    int ResetCount() const { return _resetCount; }

private:
    int _resetCount = 0;
};

}  // namespace game
