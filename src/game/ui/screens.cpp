#include "game/ui/screens.h"

#include <fmt/format.h>

#include "game/services/progress.h"

namespace game {

std::string CounterText(long long value) { return fmt::format("<sprite=0>{}", value); }

void Screen::Show(bool state) { GetSceneObject().SetActive(state); }

void MenuScreen::Reflect(engine::Reflector& r) {
    r("MoneyAmount", MoneyAmount);
    r("SkinButton", SkinButton);
    r("DebugScreenButton", DebugScreenButton);
    r("SettingsButton", SettingsButton);
}

void MenuScreen::Show(bool state) {
    Screen::Show(state);
    if (state) UpdateLabels();
}

void MenuScreen::UpdateLabels() {
    if (MoneyAmount) MoneyAmount->SetText(CounterText(Progress::Money()));
}

void GameScreen::Reflect(engine::Reflector& r) {
    r("Amount", Amount);
    r("Multiplier", Multiplier);
    r("ProgressRoot", ProgressRoot);
    r("KilledCubes", KilledCubes);
}

void WinScreen::Reflect(engine::Reflector& r) {
    r("NormalRoot", NormalRoot);
    r("DoubleCoinsRoot", DoubleCoinsRoot);
    r("NextButton", NextButton);
    r("DoubleCoinRewardButton", DoubleCoinRewardButton);
    r("DoubleCoinLabel", DoubleCoinLabel);
    r("CoinLabel", CoinLabel);
    r("NoThanksButton", NoThanksButton);
}

void LoseScreen::Reflect(engine::Reflector& r) { r("RestartButton", RestartButton); }

void TutorialView::Reflect(engine::Reflector& r) {
    r("Camera", Camera);
    r("ShowInterval", ShowInterval);
}

void TutorialView::Show(bool state) { GetSceneObject().SetActive(state); }

}  // namespace game
