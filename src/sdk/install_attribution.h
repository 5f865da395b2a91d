#pragma once
// The install-attribution service: tells the attribution back end that this install is running, so
// installs can be credited to the campaign that brought them. The game only gets the instance for its
// API key and connects it once per process.
//
// Back ends, one file each, chosen by the build: install_attribution_null.cpp (every desktop build
// and every test; logs one line and sends nothing).
#include <string>

namespace sdk {

class InstallAttribution {
public:
    virtual ~InstallAttribution() = default;

    // The service's instance for the key. The same object on every call in a process; it lives until the
    // process ends. The key is a secret: it is kept, never logged.
    static InstallAttribution* GetInstance(const std::string& apiKey);

    virtual void Connect() = 0;
    virtual bool IsConnected() const = 0;
    // How many times Connect was called on this instance (a process should connect once).
    virtual int ConnectCount() const = 0;
};

}  // namespace sdk
