#pragma once
// The screens seen during a run: the menu, the run overlay, the win and lose screens, and the first
// level's tutorial overlay. A Screen is a panel shown by activating its scene object.
//
// The state machine decides which screen is visible; the numbers on the run overlay are written by the
// systems that change them.
#include <string>

#include "engine/core/object.h"
#include "engine/core/type_registry.h"
#include "engine/render/components.h"
#include "engine/ui/controls.h"

namespace game {

// The count labels' text: the label's inline sprite 0 (an icon) followed by the number.
std::string CounterText(long long value);

class Screen : public engine::Behaviour {
public:
    // Activates (true) or deactivates (false) the screen's object.
    virtual void Show(bool state);
};

class MenuScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(MenuScreen)

    engine::Ref<engine::Text> MoneyAmount;
    engine::Ref<engine::Button> SkinButton;
    engine::Ref<engine::Button> DebugScreenButton;
    engine::Ref<engine::Button> SettingsButton;

    void Reflect(engine::Reflector& r) override;
    // Shown, it also refreshes the coin label.
    void Show(bool state) override;
    // The stored coin balance on MoneyAmount.
    void UpdateLabels();
};

class GameScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(GameScreen)

    engine::Ref<engine::Text> Amount;              // coins of the run
    engine::Ref<engine::UiImage> Multiplier;       // the best multiplier gate passed
    engine::Ref<engine::SceneObject> ProgressRoot;  // hidden during the run
    engine::Ref<engine::Text> KilledCubes;         // cubes shot down

    void Reflect(engine::Reflector& r) override;
};

class WinScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(WinScreen)

    engine::Ref<engine::SceneObject> NormalRoot;
    engine::Ref<engine::SceneObject> DoubleCoinsRoot;
    engine::Ref<engine::Button> NextButton;
    engine::Ref<engine::Button> DoubleCoinRewardButton;
    engine::Ref<engine::Text> DoubleCoinLabel;
    engine::Ref<engine::Text> CoinLabel;
    engine::Ref<engine::Button> NoThanksButton;

    void Reflect(engine::Reflector& r) override;
};

class LoseScreen final : public Screen {
public:
    SPINSHOT_COMPONENT(LoseScreen)

    engine::Ref<engine::Button> RestartButton;

    void Reflect(engine::Reflector& r) override;
};

// The first level's overlay, drawn by its own camera over the scene.
class TutorialView final : public engine::Behaviour {
public:
    SPINSHOT_COMPONENT(TutorialView)

    engine::Ref<engine::Camera> Camera;  // put on the main camera's overlay stack at level set-up
    float ShowInterval = 3;              // seconds after the run starts in which the overlay may come back

    void Reflect(engine::Reflector& r) override;
    void Show(bool state);
};

}  // namespace game
