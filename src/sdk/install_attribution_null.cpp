// Null back end of the install-attribution service: nothing leaves the device.
#include <optional>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "sdk/install_attribution.h"
#include "sdk/service_settings.h"

namespace sdk {
namespace {

class NullInstallAttribution final : public InstallAttribution {
public:
    explicit NullInstallAttribution(bool keyValid) : _keyValid(keyValid) {}

    void Connect() override {
        ++_connects;
        _connected = true;
        // Only whether a usable key is present: the key itself never reaches a log.
        engine::Log::Info("install attribution: null back end connected ({})",
                          _keyValid ? "API key set" : "no valid API key in the settings");
    }
    bool IsConnected() const override { return _connected; }
    int ConnectCount() const override { return _connects; }

private:
    bool _keyValid;
    bool _connected = false;
    int _connects = 0;
};

// Made by the first GetInstance of the process (or after a process reset).
std::optional<NullInstallAttribution> g_instance;
[[maybe_unused]] const bool kReset = engine::ProcessState::Register("install attribution", [] { g_instance.reset(); });

}  // namespace

InstallAttribution* InstallAttribution::GetInstance(const std::string& apiKey) {
    if (!g_instance) g_instance.emplace(ServiceSettings::IsValidAttributionKey(apiKey));
    return &*g_instance;
}

}  // namespace sdk
