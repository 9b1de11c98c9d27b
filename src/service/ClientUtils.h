#pragma once
// One function per thing the installer asks of the product service. Each synchronises the
// connection (ServerConnection.h; a current CServerConnectionInstance must exist), makes one
// call on the calling thread and turns every failure into false plus log records (system
// "InstallZAVRO"); none throws. Configuration documents cross as UTF-16 XML text.
//
// A getter that fails leaves its document unusable (reading starts from a fresh document).
// Text in and out of these functions is UTF-8.

#include <string>

#include "lmx/EmailAVConfig/EmailAVConfig.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/ServiceConfig/ServiceConfig.h"
#include "lmx/SoftwareUpdateConfig/SoftwareUpdateConfig.h"

namespace ClientUtils {

// The service's install folder into folder; its text, or null (folder unchanged) when the
// service gave none or the call failed.
const char* GetServiceInstallFolder(std::string& folder);

bool GetServiceProperties(TqXmlServiceConfig::CServiceConfig& config);
bool SetServiceProperties(const TqXmlServiceConfig::CServiceConfig& config);

// Starts the running-process scan (kind 2); its progress and end arrive as scan events.
bool StartScan();
bool GetScanProperties(TqXmlScanConfig::CScanConfig& config);
bool SetScanProperties(const TqXmlScanConfig::CScanConfig& config);

bool ApEnableAp();

// The local definitions version as decimal text and their date. After a failed version call
// the version text is "0", the date unchanged, and the result false.
bool GetLocalDefVersion(std::string& version, std::string& date);
// fresh is written only when the call succeeded.
bool AreDefsFresh(bool& fresh);
// Starts applying the definitions package at path; progress and the end arrive as definition
// events. A null path is false at once.
bool ApplyThreatUpdate(const char* path);

bool GetSoftwareUpdateProperties(TqXmlSoftwareUpdateConfig::CSoftwareUpdateConfig& config);

bool GetEmailAvProperties(TqXmlEmailAVConfig::CEmailConfig& config);
bool SetEmailAvProperties(const TqXmlEmailAVConfig::CEmailConfig& config);

// Resets the firewall to its defaults in simple mode.
bool ResetFirewallConfigDefaults();

}  // namespace ClientUtils
