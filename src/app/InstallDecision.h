#pragma once
// The install decision: which member of the product family is installed and how it relates to the
// product this installer carries. Pure functions over what the installer database, the product
// service and the registry answered, so every case can be tried from small fixtures.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "detection/InstalledProgram.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace zavro::app {

struct InstallDecisionState {
    int32_t newProductCode = 0;
    int32_t installedProductCode = 0;
    bool upgrade = false;
    bool downgrade = false;
    std::string version;            // sent to the update service
    std::string installedLocation;  // of the installed product
    std::string vendor;             // sent to the update service
};

// The product service's software-update configuration, as far as the decision needs it.
struct SoftwareUpdateAnswer {
    bool hasQuorlConfig = false;  // the document holds a QUORLConfig element
    std::string vendor;           // its Vendor
    int32_t productId = 0;        // its ProductID
};

// What the decision takes from the service's software-update configuration document.
SoftwareUpdateAnswer AnswerFromSoftwareUpdateConfig(
    const TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig& config);

// Receives the decision's log lines (level, message).
using DecisionLog = std::function<void(int32_t level, const std::string& message)>;
// Looks a product code up in the installer database (GetZavroInstallInfo, or a fixture).
using InstallInfoLookup = std::function<bool(CVInstalledProgram&)>;

// First pass: the sibling product, then the basic, then the full edition, first hit wins; the
// installed product's version and location replace the defaults. Logs the "Based on MSI" lines.
void DecideFromInstallerDatabase(InstallDecisionState& state, const InstallInfoLookup& lookup,
                                 const DecisionLog& log);

// Second pass: the service's answer (nullopt when the service could not be asked), else the
// registry value "Product" of HKLM "Software\VODUZad" (nullopt when the key or value is missing).
// True when the service or the registry identified the installed product. Logs its lines and the
// "Based on Service/Registry" lines.
bool DecideFromServiceOrRegistry(InstallDecisionState& state,
                                 const std::optional<SoftwareUpdateAnswer>& service,
                                 const std::optional<std::string>& registryProduct, const DecisionLog& log);

}  // namespace zavro::app
