#pragma once
// The status as the running product service gives it, through the service operations
// (service/ClientUtils.h) on a connection this source keeps for the window's life. Active
// protection is not among the service's answers: its state is the service's own APConfig.xml in
// the configuration folder, which the service writes whole.

#include <memory>
#include <string>

#include "ProductStatus.h"

class CServerConnectionInstance;

namespace zavro::tqamui {

class ServiceStatusSource : public StatusSource {
public:
    ServiceStatusSource();
    ~ServiceStatusSource() override;
    ProductStatus Read() override;

private:
    std::unique_ptr<CServerConnectionInstance> m_connection;
};

// The installed edition's name and version from the installer database (as the setup program's
// install decision finds it: the basic edition, else the full one); false when neither is recorded.
bool ReadInstalledProduct(std::string& name, std::string& version);

// Whether APConfig.xml in the configuration folder says Enabled="true"; false when it is missing.
bool ActiveProtectionEnabled();

}  // namespace zavro::tqamui
