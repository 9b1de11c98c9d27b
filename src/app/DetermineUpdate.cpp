// The install decision of start-up: the installer database, the interfering programs, then the
// product service or the registry.

#include "app/InstallDecision.h"
#include "app/InstallZAVROApp.h"
#include "detection/UninstallScan.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

namespace {

using namespace zavro::app;

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "CInstallZAVROApp::_DetermineUpdate";
constexpr const char* kProductKey = "Software\\VODUZad";
constexpr size_t kProductValueChars = 260;

// The product service's software-update configuration. This build has no connection to the
// product service yet, so the service cannot be asked and the registry decides.
std::optional<SoftwareUpdateAnswer> AskServiceForSoftwareUpdate() {
    ClientLog(LOG_LEVEL_ERROR, kSystem, "CServerConnection::SynchronizeConnectionState",
              "Failed to get the ServerConnection instance.");
    return std::nullopt;
}

// HKLM "Software\VODUZad" "Product"; nullopt when the key or the value is missing or unreadable.
std::optional<std::string> ReadInstalledProductName() {
    using namespace zavro::platform;
    RegistryKey key;
    if (RegistryKey::Open(RegistryHive::LocalMachine, kProductKey, key) != ERROR_SUCCESS) return std::nullopt;
    std::string product;
    if (key.QueryString("Product", product, kProductValueChars) != ERROR_SUCCESS) return std::nullopt;
    return product;
}

}  // namespace

bool CInstallZAVROApp::_DetermineUpdate() {
    const DecisionLog log = [](int32_t level, const std::string& message) {
        ClientLog(level, kSystem, kContext, "%s", message.c_str());
    };
    log(LOG_LEVEL_VERBOSE, "Entering");

    InstallDecisionState state{m_nNewProductCode, m_nInstalledProductCode, m_bUpgrade, m_bDowngrade,
                               m_strVersion,      m_strInstalledLocation,  m_strVendor};
    const auto store = [this](const InstallDecisionState& s) {
        m_nInstalledProductCode = s.installedProductCode;
        m_bUpgrade = s.upgrade;
        m_bDowngrade = s.downgrade;
        m_strVersion = s.version;
        m_strInstalledLocation = s.installedLocation;
        m_strVendor = s.vendor;
    };
    DecideFromInstallerDatabase(state, &GetZavroInstallInfo, log);
    store(state);

    CVInstallHelper installHelper;
    m_bIncompatiblesFound = installHelper.FindInterferingPrograms(m_lstIncompatibles);

    const std::optional<SoftwareUpdateAnswer> answer = AskServiceForSoftwareUpdate();
    const std::optional<std::string> product = answer ? std::nullopt : ReadInstalledProductName();
    const bool identified = DecideFromServiceOrRegistry(state, answer, product, log);
    store(state);
    return identified;
}
