#pragma once
// Starting and stopping the product service. On a real system systemd runs it (systemctl); in a
// sandbox the installer starts it itself as a detached background process on the private bus
// ZAVRO_SERVICE_BUS names and records its pid, unless the test switch ZAVRO_SYSTEMCTL names a
// program to run in systemctl's place.

#include <functional>
#include <string>

#include "ProductLayout.h"

namespace zavro::product {

inline constexpr const char* kServiceBusName = "com.ostrel.TQAM";

class ServiceControl {
public:
    using Logger = std::function<void(const std::string&)>;
    ServiceControl(const ProductLayout& layout, Logger log);

    // Stops a running service; true when it was running before.
    bool Stop();
    // Stops the service for good before the product is removed; true when nothing runs after.
    bool Remove(std::string& error);
    // After the unit file went away: lets systemd forget it.
    void ForgetUnit();
    // Starts the service (program is its file name in the install folder) and waits until it
    // owns its bus name. Without a service manager (a sandbox with no bus) nothing is started and
    // the result is true; started tells whether something runs now.
    bool Start(const std::string& program, bool& started, std::string& error);

private:
    bool UsesSystemd() const;
    bool RunSystemctl(const std::vector<std::string>& args, std::string& error);
    bool StartDetached(const std::string& program, const std::string& busAddress, std::string& error);
    bool StopDetached();

    ProductLayout m_layout;
    Logger m_log;
};

// Waits until name has an owner on the bus at address, while alive() holds; false on timeout.
bool WaitForBusName(const std::string& address, const std::string& name, int timeoutMs,
                    const std::function<bool()>& alive);

}  // namespace zavro::product
