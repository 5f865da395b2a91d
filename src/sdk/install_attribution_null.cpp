// Null back end of the install-attribution service: nothing leaves the device.
#include <optional>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/install_attribution.h"

namespace sdk {
namespace {

class NullInstallAttribution final : public InstallAttribution {
public:
    void Connect() override {
        ++_connects;
        _connected = true;
        // The game connects only with a well-formed key (checked where it starts the service); the
        // key itself never reaches a log.
        engine::Log::Info("install attribution: null back end connected (API key set)");
    }
    bool IsConnected() const override { return _connected; }
    int ConnectCount() const override { return _connects; }

private:
    bool _connected = false;
    int _connects = 0;
};

// Made by the first GetInstance of the process (or after a process reset).
std::optional<NullInstallAttribution> g_instance;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("install attribution", [] { g_instance.reset(); });

}  // namespace

InstallAttribution* InstallAttribution::GetInstance(const std::string& /*apiKey*/) {
    if (!g_instance) g_instance.emplace();
    return &*g_instance;
}

}  // namespace sdk
