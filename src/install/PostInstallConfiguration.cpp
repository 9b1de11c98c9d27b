/*
 * Gives a freshly installed product its first configuration by calling the product service, and
 * runs the scan of the running processes. Most steps call Synchronize first, then read a service,
 * scan or email document through ClientUtils, apply an edit from ConfigurationEdits and write the
 * document back. Failures are logged under kSystem and returned as false. ScanRunningProcesses and
 * OnScanComplete share m_ScanConfig and m_bRestoreScanConfig. The first stores the edited scan
 * document and whether it needs putting back. The second must run after that scan ends to do so.
 */
#include "install/PostInstallConfiguration.h"

#include <list>
#include <string>

#include "detection/IncompatibleLibrary.h"
#include "install/ConfigurationEdits.h"
#include "log/ClientLog.h"
#include "service/ClientUtils.h"
#include "service/ServerConnection.h"

namespace {

// Each log record in this file is filed under this system name, whatever the step.
constexpr const char* kSystem = "InstallZAVRO";
// The product whose firewall has a simple mode.
constexpr int32_t kProductWithFirewall = 405;

// Refreshes the service connection before a step talks to the service. Most steps call it first;
// EnableFirewallSimpleMode calls it only after its product check.
void Synchronize() {
    CServerConnection::SynchronizeConnectionState(true);
}

}  // namespace

// Reads the service document, sets the opt-in and writes the document back. It returns true only
// when both the read and the write succeed. When the read fails, nothing is written. The word in
// change fills every record, so a log line shows which choice was lost.
bool CPostInstallConfiguration::EnableRavenring(bool optIn) {
    constexpr const char* kContext = "CPageProgress::EnableRavenring";
    const char* change = optIn ? "enabled" : "disabled";
    Synchronize();
    TqXmlServiceConfig::CServiceConfig config;
    if (!ClientUtils::GetServiceProperties(config)) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Failed to get service config; ravenring will not be %s", change);
        return false;
    }
    SetRavenringOptIn(config, optIn);
    if (!ClientUtils::SetServiceProperties(config)) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Failed to set service config; ravenring will not be %s", change);
        return false;
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Ravenring successfully %s", change);
    return true;
}

// The && short-circuits, so HasRavenringOptIn never sees a document that could not be read.
bool CPostInstallConfiguration::HoldsRavenringChoice(bool optIn) {
    Synchronize();
    TqXmlServiceConfig::CServiceConfig config;
    return ClientUtils::GetServiceProperties(config) && HasRavenringOptIn(config, optIn);
}

// Refuses as soon as any incompatible program is found. The lambda gives CheckForIncompatibles the
// service's install folder and reports false when GetServiceInstallFolder returns null. Only the
// found flag is used here; the filled list is dropped.
bool CPostInstallConfiguration::EnableActiveProtection() {
    constexpr const char* kContext = "CPageProgress::EnableActiveProtection";
    Synchronize();
    std::list<std::string> incompatibles;
    const bool found = ClientUtils::CheckForIncompatibles(incompatibles, [](std::string& folder) {
        return ClientUtils::GetServiceInstallFolder(folder) != nullptr;
    });
    if (found) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Incompatible programs were found; not enabling active protection");
        return false;
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
              "No incompatible programs were found; enabling active protection");
    if (!ClientUtils::ApEnableAp()) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Failed to enable active protection");
        return false;
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Active protection enabled");
    return true;
}

// Returns false only when the scan document cannot be read; the write's result is ignored.
bool CPostInstallConfiguration::EnableAutoDisposition() {
    constexpr const char* kContext = "CPageProgress::EnableAutoDisposition";
    Synchronize();
    TqXmlScanConfig::CScanConfig config;
    if (!ClientUtils::GetScanProperties(config)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  "Unable to get the scan config settings to set ShowUserScanResultsScheduled. The default "
                  "settings for the Scan settings may not be set correctly.");
        return false;
    }
    SetAutoDisposition(config);
    // A failed write reports itself; the step still counts as done.
    ClientUtils::SetScanProperties(config);
    return true;
}

bool CPostInstallConfiguration::EnableScheduledScans() {
    constexpr const char* kContext = "CPageProgress::EnableScheduledScans";
    Synchronize();
    TqXmlScanConfig::CScanConfig config;
    if (!ClientUtils::GetScanProperties(config)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  "Failed to get scan config; Default Scan not Scheduled");
        return false;
    }
    SetDefaultScheduledScan(config);
    if (!ClientUtils::SetScanProperties(config)) {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext,
                  "Failed to set scan config; Default Scan not Scheduled");
        return false;
    }
    return true;
}

// Edits two documents: the email switch in the service document and the email document itself. The
// result is true whenever the email document was read and edited, whether or not either write
// succeeded. The service document is still written when the email one cannot be read, so the
// switch is saved alone. A failed service read returns before the email document is touched.
bool CPostInstallConfiguration::EnableEmailAV() {
    constexpr const char* kContext = "CPageProgress::EnableEmailAV";
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "Entering");
    Synchronize();
    TqXmlServiceConfig::CServiceConfig service;
    if (!ClientUtils::GetServiceProperties(service)) return false;
    SetEmailScanningSwitch(service);

    bool enabled = false;
    TqXmlEmailAVConfig::CEmailConfig email;
    if (ClientUtils::GetEmailAvProperties(email)) {
        SetEmailScanning(email);
        ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext, "EmailAV enabled");
        enabled = true;
        ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext,
                  ClientUtils::SetEmailAvProperties(email)
                      ? "Saved the EmailAV configuration."
                      : "An error occurred saving the EmailAV configuration.");
    } else {
        ClientLog(LOG_LEVEL_ERROR, kSystem, kContext, "Failed to get the EmailAV properties");
    }
    ClientLog(LOG_LEVEL_VERBOSE, kSystem, kContext,
              ClientUtils::SetServiceProperties(service)
                  ? "Saved the Service configuration."
                  : "An error occurred saving the Service configuration.");
    return enabled;
}

// With the constant below, a code of 405 gives true and any other code gives false.
bool CPostInstallConfiguration::ProductHasFirewall() const {
    return m_nNewProductCode == kProductWithFirewall;
}

bool CPostInstallConfiguration::EnableFirewallSimpleMode() {
    constexpr const char* kContext = "CPageProgress::EnableFirewallSimpleMode";
    if (!ProductHasFirewall()) {
        ClientLog(
            LOG_LEVEL_ERROR, kSystem, kContext,
            "Unable to get the firewall config settings to set the various simple mode settings. The default "
            "settings for the firewall may not be set correctly.");
        return false;
    }
    Synchronize();
    // Its own records report a failure; the step still counts as done.
    ClientUtils::ResetFirewallConfigDefaults();
    return true;
}

// Reads into the member, not a local, so OnScanComplete can later write back the document this
// edit started from. adviseScanSink runs only after the write has succeeded and before StartScan.
// That way the events are connected before the scan can send any, and a failed read or write never
// calls it.
bool CPostInstallConfiguration::ScanRunningProcesses(const std::function<void()>& adviseScanSink) {
    constexpr const char* kContext = "CPageProgress::ScanRunningProcesses";
    Synchronize();
    if (!ClientUtils::GetScanProperties(m_ScanConfig)) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Failed to get scan config; custom scan will not be run");
        return false;
    }
    // Set from the edit's result: only when it is true does OnScanComplete write anything.
    m_bRestoreScanConfig = SetRunningProcessScan(m_ScanConfig);
    if (!ClientUtils::SetScanProperties(m_ScanConfig)) {
        ClientLog(LOG_LEVEL_TRACE, kSystem, kContext,
                  "Failed to set scan config; custom scan will not be run");
        return false;
    }
    ClientLog(LOG_LEVEL_TRACE, kSystem, kContext, "Scan config set; starting custom scan");
    if (adviseScanSink) adviseScanSink();
    // A scan that did not start sends no events: the caller must not wait for them.
    return ClientUtils::StartScan();
}

// Clearing the flag first makes a second call, or a call with no scan started here, write nothing.
void CPostInstallConfiguration::OnScanComplete() {
    if (!m_bRestoreScanConfig) return;
    m_bRestoreScanConfig = false;
    // The service records the scan in the same document while it runs: the flag is put back into
    // the document as it is now, so the copy from before the scan does not undo that record.
    TqXmlScanConfig::CScanConfig current;
    // If the re-read fails, the copy kept from before the scan is used instead; the final write's
    // result is ignored.
    if (ClientUtils::GetScanProperties(current)) m_ScanConfig = current;
    RestoreManualScanResults(m_ScanConfig);
    ClientUtils::SetScanProperties(m_ScanConfig);
}
