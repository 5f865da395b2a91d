#pragma once
// Small behaviours the screen layouts use: a close control, the level number, and the gentle motion
// of hint pictures (the menu's tapping finger, the tutorial's dragging finger).
#include <glm/vec2.hpp>
#include <string>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/ui/controls.h"

namespace game {

class Screen;

// Hides `Target` when the Button on the same object is clicked (the settings panel's close control).
class CloseScreenButton final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(CloseScreenButton)

    engine::Ref<Screen> Target;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
};

// Shows the stored level, counted from 1 for the player, each time its object is shown; with Ahead
// 1, the level after it (the far end of the progress bar).
class LevelLabel final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(LevelLabel)

    engine::Ref<engine::Text> Label;
    std::string Prefix = "LEVEL ";
    int Ahead = 0;

    void Reflect(engine::Reflector& r) override;
    void OnEnable() override;
};

// Breathes (scale, about the pivot, so labels grow with their box) and sways (layout offset) on real
// time, so hints keep moving whatever the game clock does.
class HintMotion final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(HintMotion)

    float Pulse = 0.08f;     // scale swing, fraction of the size
    float PulseRate = 1.2f;  // swings per second
    glm::vec2 Sway{0, 0};    // offset swing, layout units
    float SwayRate = 0.6f;   // swings per second

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::RectLayout> _layout;
    glm::vec2 _restOffset{0, 0};
};

}  // namespace game
