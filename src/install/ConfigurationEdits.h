#pragma once
// The first configuration the installer gives the product, as edits of parsed documents. Each
// edit sets exactly the values named and marks them present, so they are written back explicitly;
// everything else in the document stays as the service gave it.

#include "lmx/EmailAVConfig/EmailAVConfig.h"
#include "lmx/ScanConfig/ScanConfig.h"
#include "lmx/ServiceConfig/ServiceConfig.h"

// Community threat sharing: both opt-in values follow optIn.
void SetRavenringOptIn(TqXmlServiceConfig::CServiceConfig& config, bool optIn);
// Whether both opt-in values are optIn already (an absent value counts as its default, no).
bool HasRavenringOptIn(const TqXmlServiceConfig::CServiceConfig& config, bool optIn);

// Threats found by a scheduled scan are handled without asking the user.
void SetAutoDisposition(TqXmlScanConfig::CScanConfig& config);

// Exactly one scheduled scan: "Default Quick Scan", a quick scan every Sunday at 23:00, enabled.
void SetDefaultScheduledScan(TqXmlScanConfig::CScanConfig& config);

// E-mail scanning: the service's switch on; in the e-mail document on for other mail clients,
// with the Outlook clients and spam filtering off.
void SetEmailScanningSwitch(TqXmlServiceConfig::CServiceConfig& service);
void SetEmailScanning(TqXmlEmailAVConfig::CEmailConfig& email);

// Turns the first custom-scan setting (scan type 2; added when missing) into a scan of the running
// processes only and hides the results of manual scans while it runs. Returns whether those results
// were shown before, so that RestoreManualScanResults can show them again afterwards.
bool SetRunningProcessScan(TqXmlScanConfig::CScanConfig& config);
void RestoreManualScanResults(TqXmlScanConfig::CScanConfig& config);
