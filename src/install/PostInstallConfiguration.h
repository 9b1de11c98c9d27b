#pragma once
// The steps that give a freshly installed product its first configuration through the product
// service, and the running-process scan after the first definitions. Each step reads a document
// from the service, applies its edit (ConfigurationEdits.h) and writes it back, or calls one
// service action. A failing step writes its records and returns false; nothing is retried.
// Run on the user-interface thread, with a current CServerConnectionInstance.

#include <cstdint>
#include <functional>

#include "lmx/ScanConfig/ScanConfig.h"

class CPostInstallConfiguration {
public:
    explicit CPostInstallConfiguration(int32_t newProductCode) : m_nNewProductCode(newProductCode) {}

    bool EnableRavenring(bool optIn);
    // Whether the service's configuration holds that choice already; false when it cannot be read.
    bool HoldsRavenringChoice(bool optIn);
    bool EnableActiveProtection();
    bool EnableAutoDisposition();
    bool EnableScheduledScans();
    bool EnableEmailAV();
    bool EnableFirewallSimpleMode();
    // Only the full edition has a firewall: for the others the firewall step has nothing to set up
    // (and would always fail), so the installation leaves it out.
    bool ProductHasFirewall() const;

    // Configures and starts the scan of the running processes; adviseScanSink connects the caller's
    // scan events before the scan starts. False when the scan was not started.
    bool ScanRunningProcesses(const std::function<void()>& adviseScanSink);
    // At the end of that scan: shows the results of manual scans again when they were shown before.
    void OnScanComplete();

private:
    int32_t m_nNewProductCode;
    // Kept between the start and the end of the running-process scan.
    TqXmlScanConfig::CScanConfig m_ScanConfig;
    bool m_bRestoreScanConfig = false;
};
