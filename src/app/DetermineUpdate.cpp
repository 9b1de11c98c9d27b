// The install decision of start-up: the installer database, the interfering programs, then the
// product service or the registry.

#include <memory>

#include "app/InstallDecision.h"
#include "app/InstallZAVROApp.h"
#include "detection/UninstallScan.h"
#include "log/ClientLog.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"

namespace {

using namespace zavro::app;

constexpr const char* kSystem = "InstallZAVRO";
constexpr const char* kContext = "CInstallZAVROApp::_DetermineUpdate";
constexpr const char* kProductKey = "Software\\VODUZad";
constexpr size_t kProductValueChars = 260;

// The running product service's software-update configuration; nullopt when it cannot be asked
// (not running, no connection, or the call failed).
std::optional<SoftwareUpdateAnswer> AskServiceForSoftwareUpdate() {
    TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig config;
    if (!ClientUtils::GetSoftwareUpdateProperties(config)) return std::nullopt;
    return AnswerFromSoftwareUpdateConfig(config);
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

    std::optional<SoftwareUpdateAnswer> answer;
    {
        // The connection lives only while the decision asks the service.
        const auto connection = std::make_unique<CServerConnectionInstance>();
        m_pServerConnection = connection.get();
        CServerConnection::SynchronizeConnectionState(false);
        answer = AskServiceForSoftwareUpdate();
        m_pServerConnection = nullptr;
    }
    const std::optional<std::string> product = answer ? std::nullopt : ReadInstalledProductName();
    const bool identified = DecideFromServiceOrRegistry(state, answer, product, log);
    store(state);
    return identified;
}
