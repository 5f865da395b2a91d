/*
 * Shows or hides the hint by switching its whole scene object on or off.
 */
#include "game/core/tutorial_view.h"

namespace game {

void TutorialView::Reflect(engine::Reflector& r) {
    r("Camera", Camera);
    r("ShowInterval", ShowInterval);
}

void TutorialView::Show(bool state) { GetSceneObject().SetActive(state); }

}  // namespace game
