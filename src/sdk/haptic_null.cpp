// Null back end of the haptic feedback: a desktop has no vibration to ask for, so a pulse is never
// performed (Haptic counts it all the same).
#include "sdk/haptic.h"

namespace sdk {
namespace {

class NullHapticFeedbackManager final : public Haptic::HapticFeedbackManager {
public:
    bool Execute() override { return false; }
};

}  // namespace

std::unique_ptr<Haptic::HapticFeedbackManager> Haptic::HapticFeedbackManager::Create() {
    return std::make_unique<NullHapticFeedbackManager>();
}

}  // namespace sdk
